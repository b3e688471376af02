// Strings and frets for a whole piece at once: each beat's chord gets every playable fingering,
// and a shortest-path search over the beats picks the sequence with the least hand movement.
// Pure; strings are numbered low to high from 1, as in the kit's model.

const MAX_TAB_FRET = 24;

/** Open-string MIDI pitches, lowest string first (E2 A2 D3 G3 B3 E4). */
export const STANDARD_TUNING: readonly number[] = [40, 45, 50, 55, 59, 64];

export interface Fingering {
  /** 1 = lowest string. */
  string: number;
  fret: number;
  pitch: number;
}

// The hand sits at a position (the fret under the first finger) and reaches that fret and the
// three above it; open strings sound at any position. Costs: a shift of position costs a fixed
// amount plus a little per fret, so one long shift beats several short ones; an open string beats
// a fretted one that is otherwise equal; lower positions break remaining ties.
const REACH = 3;
const SHIFT_COST = 2;
const SHIFT_PER_FRET = 0.25;
const FRETTED_COST = 0.3;
const HEIGHT_COST = 0.02;
const MAX_CANDIDATES = 400;
const POSITIONS = Array.from({ length: MAX_TAB_FRET }, (_, i) => i + 1);

interface Candidate {
  notes: Fingering[];
  /** Lowest and highest fretted fret; undefined when every note is open. */
  low: number | undefined;
  high: number | undefined;
  cost: number;
}

function candidateOf(notes: Fingering[]): Candidate {
  const fretted = notes.filter((n) => n.fret > 0).map((n) => n.fret);
  if (fretted.length === 0) return { notes, low: undefined, high: undefined, cost: 0 };
  const low = Math.min(...fretted);
  const high = Math.max(...fretted);
  return { notes, low, high, cost: FRETTED_COST * fretted.length + HEIGHT_COST * (low + high) };
}

function fits(candidate: Candidate, position: number): boolean {
  return candidate.low === undefined || (candidate.low >= position && candidate.high! <= position + REACH);
}

function shiftCost(from: number, to: number): number {
  return from === to ? 0 : SHIFT_COST + SHIFT_PER_FRET * Math.abs(from - to);
}

/** Every way to put the pitches on distinct strings within the fret range. */
function fingeringsOf(pitches: readonly number[], tuning: readonly number[]): Candidate[] {
  const found: Candidate[] = [];
  const chosen: Fingering[] = [];
  const used = new Set<number>();
  const place = (index: number): void => {
    if (found.length >= MAX_CANDIDATES) return;
    if (index === pitches.length) {
      found.push(candidateOf([...chosen].sort((a, b) => a.string - b.string)));
      return;
    }
    const pitch = pitches[index]!;
    for (let s = 0; s < tuning.length; s++) {
      const fret = pitch - tuning[s]!;
      if (used.has(s) || fret < 0 || fret > MAX_TAB_FRET) continue;
      used.add(s);
      chosen.push({ string: s + 1, fret, pitch });
      place(index + 1);
      chosen.pop();
      used.delete(s);
    }
  };
  place(0);
  return found;
}

/**
 * The pitches of a chord that can sound together on the instrument: out-of-range pitches are
 * dropped, and of a chord with more notes than strings the highest and lowest are kept first.
 */
export function playablePitches(pitches: readonly number[], tuning: readonly number[]): number[] {
  const lowest = tuning[0]!;
  const highest = tuning[tuning.length - 1]! + MAX_TAB_FRET;
  const inRange = [...new Set(pitches)].filter((p) => p >= lowest && p <= highest).sort((a, b) => a - b);
  for (let keep = inRange.slice(); keep.length > 0; keep.splice(Math.floor(keep.length / 2), 1)) {
    if (keep.length <= tuning.length && fingeringsOf(keep, tuning).length > 0) return keep;
  }
  return [];
}

/**
 * Fingerings for a sequence of chords (one entry per beat; an empty chord is a rest and gets an
 * empty fingering). A shortest-path search over (beat, hand position) minimises the summed shift,
 * open-string and height costs over the whole sequence. Pitches that cannot be played are left out
 * of their beat.
 */
export function assignTab(
  beats: readonly (readonly number[])[],
  tuning: readonly number[] = STANDARD_TUNING,
): Fingering[][] {
  const layers: Candidate[][] = beats.map((pitches) => {
    const playable = playablePitches(pitches, tuning);
    // A chord no position holds (a stretch past the reach) is searched as its lowest-cost fingering
    // at the position of its lowest fret.
    return playable.length === 0 ? [] : fingeringsOf(playable, tuning);
  });
  const result: Fingering[][] = beats.map(() => []);
  const sounding = layers.map((layer, i) => (layer.length > 0 ? i : -1)).filter((i) => i >= 0);
  if (sounding.length === 0) return result;

  // total[k][p]: least cost of the first k+1 sounding beats ending at position p.
  const total: number[][] = [];
  const choice: number[][] = [];
  const cameFrom: number[][] = [];
  sounding.forEach((beatIndex, k) => {
    const layer = layers[beatIndex]!;
    const row: number[] = [];
    const chosen: number[] = [];
    const from: number[] = [];
    for (const position of POSITIONS) {
      let best = Number.POSITIVE_INFINITY;
      let bestCandidate = -1;
      const anyFits = layer.some((c) => fits(c, position));
      layer.forEach((c, ci) => {
        const fitting = fits(c, position) || (!anyFits && c.low === position);
        if (fitting && c.cost < best) {
          best = c.cost;
          bestCandidate = ci;
        }
      });
      let arrive = 0;
      let arriveFrom = -1;
      if (k > 0) {
        arrive = Number.POSITIVE_INFINITY;
        total[k - 1]!.forEach((value, pi) => {
          const v = value + shiftCost(POSITIONS[pi]!, position);
          if (v < arrive) {
            arrive = v;
            arriveFrom = pi;
          }
        });
      }
      row.push(best + arrive);
      chosen.push(bestCandidate);
      from.push(arriveFrom);
    }
    total.push(row);
    choice.push(chosen);
    cameFrom.push(from);
  });

  const lastRow = total[total.length - 1]!;
  let pi = lastRow.indexOf(Math.min(...lastRow));
  for (let k = sounding.length - 1; k >= 0; k--) {
    result[sounding[k]!] = layers[sounding[k]!]![choice[k]![pi]!]!.notes;
    pi = cameFrom[k]![pi]!;
  }
  return result;
}
