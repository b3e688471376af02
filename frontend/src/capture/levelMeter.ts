// Pure logic of the native take's level meter: peak hold and the bar's length.

/** How long a channel's highest recent peak stays marked. */
export const PEAK_HOLD_MS = 1000;
/** The quietest level the bar shows; anything below reads as an empty bar. */
export const METER_FLOOR_DBFS = -60;

export interface MeterChannel {
  /** The latest peak in dBFS, null for silence. */
  level: number | null;
  /** The held peak in dBFS, null when nothing is held. */
  hold: number | null;
  /** When the held peak is released (ms, same clock as `now`). */
  holdUntil: number;
}

function louder(a: number | null, b: number | null): boolean {
  return a !== null && (b === null || a >= b);
}

/** The meter after one reading of per-channel peaks taken at `now`. */
export function nextMeter(previous: readonly MeterChannel[], peaks: readonly (number | null)[], now: number) {
  return peaks.map((level, index): MeterChannel => {
    const before = previous[index];
    if (before === undefined || now >= before.holdUntil || louder(level, before.hold)) {
      return { level, hold: level, holdUntil: now + PEAK_HOLD_MS };
    }
    return { level, hold: before.hold, holdUntil: before.holdUntil };
  });
}

/** The bar's length for a level, 0 (floor or silence) to 1 (full scale). */
export function meterFraction(dbfs: number | null): number {
  if (dbfs === null || dbfs <= METER_FLOOR_DBFS) return 0;
  return Math.min(1, 1 - dbfs / METER_FLOOR_DBFS);
}
