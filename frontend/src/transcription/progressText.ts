// The progress line of a running transcription.

/** Seconds left, from the time spent on the share done so far; null until there is a share to go by. */
export function secondsLeft(share: number, elapsedSeconds: number): number | null {
  if (share <= 0.02 || elapsedSeconds <= 0) return null;
  return Math.max(0, (elapsedSeconds * (1 - share)) / share);
}

export function progressText(share: number, left: number | null): string {
  const percent = `${Math.floor(Math.min(1, Math.max(0, share)) * 100)}% analysed`;
  if (left === null) return `${percent} · estimating time left`;
  if (left < 60) return `${percent} · about ${Math.ceil(left)} s left`;
  return `${percent} · about ${Math.ceil(left / 60)} min left`;
}
