// Performances of a written rhythm the way players play them: a tempo that drifts over the take,
// a ritardando into the last bars, and silence before the first note. Used to make synthetic
// onset trains and to time synthesised takes.

export interface TempoCurve {
  /** Beats per minute at the start. */
  bpm: number;
  /** Peak drift as a share of the tempo (0.08 = ±8 %), one sine period every `driftSeconds`. */
  drift: number;
  driftSeconds: number;
  /** Beats at the end that slow down, to `ritardando` of the tempo at the last beat. */
  ritardandoBeats: number;
  ritardando: number;
  /** Silence before the first beat, seconds. */
  leadIn: number;
}

export const STEADY: TempoCurve = {
  bpm: 100,
  drift: 0,
  driftSeconds: 30,
  ritardandoBeats: 0,
  ritardando: 1,
  leadIn: 0,
};

/** The take time of every beat position from 0 to `totalBeats` in steps of 1/48 of a beat. */
export function performedTimes(curve: TempoCurve, totalBeats: number): (beat: number) => number {
  const steps = 48;
  const times = [curve.leadIn];
  const beatsPerDriftPeriod = (curve.bpm * curve.driftSeconds) / 60;
  for (let i = 0; i < totalBeats * steps + steps; i++) {
    const beat = i / steps;
    let bpm = curve.bpm * (1 + curve.drift * Math.sin((2 * Math.PI * beat) / beatsPerDriftPeriod));
    const fromEnd = totalBeats - beat;
    if (fromEnd < curve.ritardandoBeats)
      bpm *= 1 - (1 - curve.ritardando) * (1 - Math.max(0, fromEnd) / curve.ritardandoBeats);
    times.push(times[times.length - 1]! + 60 / bpm / steps);
  }
  return (beat: number) => {
    const i = Math.max(0, Math.min(times.length - 2, Math.floor(beat * steps)));
    const frac = beat * steps - i;
    return times[i]! + frac * (times[i + 1]! - times[i]!);
  };
}
