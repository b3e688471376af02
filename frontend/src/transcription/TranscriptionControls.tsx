import { TRANSCRIPTION_METERS, type TranscriptionMeter } from './noteEvents';

export interface TranscriptionControlsProps {
  /** A take exists that can be transcribed. */
  canTranscribe: boolean;
  running: boolean;
  share: number;
  progress: string;
  meter: TranscriptionMeter;
  estimateTempo: boolean;
  onMeter: (meter: TranscriptionMeter) => void;
  onEstimateTempo: (on: boolean) => void;
  onTranscribe: () => void;
  onCancel: () => void;
}

/** "Transcribe Take to Tab" with its meter and tempo choices, and the progress bar while it runs. */
export function TranscriptionControls(props: TranscriptionControlsProps) {
  return (
    <div className="mt-3 flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <button
          type="button"
          className="btn-primary"
          disabled={!props.canTranscribe || props.running}
          onClick={props.onTranscribe}
        >
          Transcribe Take to Tab
        </button>
        <select
          aria-label="Time signature"
          className="control-hover min-h-10 rounded-full border border-rule bg-paper px-4 text-xs"
          value={props.meter}
          disabled={props.running}
          onChange={(event) => props.onMeter(event.target.value as TranscriptionMeter)}
        >
          {TRANSCRIPTION_METERS.map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
        <select
          aria-label="Tempo"
          className="control-hover min-h-10 rounded-full border border-rule bg-paper px-4 text-xs"
          value={props.estimateTempo ? 'estimate' : 'field'}
          disabled={props.running}
          onChange={(event) => props.onEstimateTempo(event.target.value === 'estimate')}
        >
          <option value="field">Tempo from the BPM field</option>
          <option value="estimate">Tempo estimated from the take</option>
        </select>
      </div>
      {props.running && (
        <div className="flex flex-wrap items-center gap-2">
          <progress aria-label="Transcription progress" max={1} value={props.share} className="h-2 w-48" />
          <span className="text-xs text-muted" role="status">
            {props.progress}
          </span>
          <button
            type="button"
            className="control-hover rounded-full border border-rule px-3 py-1 text-xs"
            onClick={props.onCancel}
          >
            Cancel
          </button>
        </div>
      )}
    </div>
  );
}
