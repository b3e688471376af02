import type { ReactNode } from 'react';
import type { AudioInput } from '../studio/nativeTypes';
import { recordButtonLabel } from './timerLabel';

export interface TakeCapturePanelProps {
  audioInputs: readonly AudioInput[];
  selectedDeviceName: string;
  onSelectDevice: (name: string) => void;
  isRecording: boolean;
  elapsedSeconds: number;
  previewUrl: string | null;
  masterSha256: string | null;
  onRecordPress: () => void;
  /** The transcription controls, shown under the take. */
  transcription: ReactNode;
}

/** Input choice, record/stop button, preview player and the fingerprint of the last take. */
export function TakeCapturePanel(props: TakeCapturePanelProps) {
  const { audioInputs, selectedDeviceName, isRecording, elapsedSeconds, previewUrl, masterSha256 } = props;
  return (
    <section aria-labelledby="capture-caption" className="min-w-0">
      <p id="capture-caption" className="text-xs tracking-wide text-muted uppercase">
        Audio Capture (PulseAudio · 48 kHz WAV)
      </p>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        {audioInputs.length > 0 && (
          <select
            aria-label="Audio input"
            className="control-hover min-h-10 max-w-full rounded-full border border-rule bg-paper px-4 text-xs"
            value={selectedDeviceName}
            onChange={(event) => props.onSelectDevice(event.target.value)}
          >
            {audioInputs.map((input, index) => (
              // Names are the identity, but two inputs may share one; the index keeps keys unique.
              <option key={`${index}:${input.name}`} value={input.name}>
                {input.isDefault ? `${input.name} (Default)` : `${input.name} `}
              </option>
            ))}
          </select>
        )}
        <button type="button" className="btn-primary" onClick={props.onRecordPress}>
          {recordButtonLabel(isRecording, elapsedSeconds)}
        </button>
        {previewUrl !== null && (
          <audio aria-label="Take preview" controls src={previewUrl} className="h-9 max-w-full" />
        )}
      </div>
      {masterSha256 !== null && (
        <p className="mt-2 font-mono text-[11px] break-all text-muted">Master SHA-256: {masterSha256}</p>
      )}
      {props.transcription}
    </section>
  );
}
