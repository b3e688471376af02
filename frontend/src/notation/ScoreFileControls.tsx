// The score file controls: the import button with its chooser, and the footer's download and
// attach buttons.
import { SCORE_FILE_TYPES } from './scoreFiles';
import { pillClass } from './styles';

export function ScoreImportButton({ onFile }: { onFile(file: File | undefined): void }) {
  return (
    <label className="inline-flex min-h-10 cursor-pointer items-center rounded-full border border-ink px-4 text-xs transition-colors hover:bg-ink hover:text-paper focus-within:bg-ink focus-within:text-paper">
      Import .gp / .gp5 / .gpx / .musicxml
      <input
        type="file"
        className="sr-only"
        accept={SCORE_FILE_TYPES}
        data-testid="score-import"
        onChange={(e) => onFile(e.target.files?.[0])}
      />
    </label>
  );
}

export interface ScoreExportButtonsProps {
  scoreReady: boolean;
  onDownloadGp(): void;
  onDownloadMidi(): void;
  onAttach(): void;
}

export function ScoreExportButtons(props: ScoreExportButtonsProps) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <button type="button" className={pillClass()} disabled={!props.scoreReady} onClick={props.onDownloadGp}>
        Download .gp
      </button>
      <button
        type="button"
        className={pillClass()}
        disabled={!props.scoreReady}
        onClick={props.onDownloadMidi}
      >
        Download .mid
      </button>
      <button
        type="button"
        className="btn-primary disabled:cursor-default disabled:opacity-50"
        disabled={!props.scoreReady}
        onClick={props.onAttach}
      >
        Attach .gp + .mid to Submission
      </button>
    </div>
  );
}
