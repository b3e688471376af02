import { EditorHeader, EDITOR_HEADING_ID } from './EditorHeader';
import { ControlRow } from './ControlRow';
import { EditBar } from './EditBar';
import { FretboardPanel } from './FretboardPanel';
import { ScorePanel } from './ScorePanel';
import { EditorFooter } from './EditorFooter';
import { readoutText } from './cursor';
import { cursorOf } from './editorState';
import { useNotationEditor } from './useNotationEditor';

export interface NotationEditorProps {
  /** The work title; names the score files. */
  trackTitle: string;
  /** Hands the exported Guitar Pro and MIDI files and a summary text to the page. */
  onAttachSources: (gpFile: File, midiFile: File, summary: string) => void;
}

export function NotationEditor(_props: NotationEditorProps) {
  const editor = useNotationEditor();
  const { state, selection, cursorNote, actions, update } = editor;
  return (
    <section
      ref={editor.sectionRef}
      aria-labelledby={EDITOR_HEADING_ID}
      tabIndex={0}
      className="flex flex-col gap-4 rounded-xl border border-rule bg-paper p-5 outline-none focus:border-ink sm:p-6"
    >
      <EditorHeader onTemplate={actions.loadTex} />
      <ControlRow
        trackNames={state.trackNames}
        cursorTrack={state.cursorTrack}
        activeProfile={state.activeProfile}
        showFretboard={state.showFretboard}
        onTrack={actions.switchTrack}
        onProfile={actions.switchProfile}
        onToggleFretboard={() => update({ showFretboard: !editor.stateRef.current.showFretboard })}
      />
      <EditBar
        readout={readoutText(selection, cursorOf(state))}
        beat={selection.beat}
        note={cursorNote}
        beatCount={selection.voice?.beats.length ?? 0}
        barCount={selection.staff?.bars.length ?? 0}
        actions={actions}
      />
      {state.showFretboard && (
        <FretboardPanel
          tuning={selection.tuning}
          beat={selection.beat}
          cursorBeat={state.cursorBeat}
          cursorString={state.cursorString}
          autoAdvance={state.autoAdvance}
          onFret={(row, fret) => actions.setFret(row, fret, editor.stateRef.current.autoAdvance)}
          onString={(row) => update({ cursorString: row })}
          onAutoAdvance={(on) => update({ autoAdvance: on })}
        />
      )}
      <ScorePanel containerRef={editor.containerRef} highlightBox={state.highlightBox} />
      <EditorFooter status={state.editorStatus} />
    </section>
  );
}
