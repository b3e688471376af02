function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/** "MM:SS" of a running take; minutes keep growing past two digits (6000 s → "100:00"). */
export function elapsedLabel(elapsedSeconds: number): string {
  return `${twoDigits(Math.floor(elapsedSeconds / 60))}:${twoDigits(elapsedSeconds % 60)}`;
}

/** Text of the record button. */
export function recordButtonLabel(isRecording: boolean, elapsedSeconds: number): string {
  return isRecording ? `Stop Capture (${elapsedLabel(elapsedSeconds)})` : 'Record Studio Take';
}
