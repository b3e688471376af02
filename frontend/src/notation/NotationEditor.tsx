export interface NotationEditorProps {
  /** The work title; names the score files. */
  trackTitle: string;
  /** Hands the exported Guitar Pro and MIDI files and a summary text to the page. */
  onAttachSources: (gpFile: File, midiFile: File, summary: string) => void;
}

export function NotationEditor(_props: NotationEditorProps) {
  return <section aria-label="Notation editor" />;
}
