// Removes the model's typical false notes on plucked strings: overtones of a louder note (an
// octave, an octave and a fifth, two octaves above it) reported as notes of their own, faint
// notes in the decay of a louder one, and a note that just ended heard again, softer, as the next
// note starts or as it dies away.
import type { NoteEvent } from './noteEvents';

const OVERTONE_INTERVALS = [12, 19, 24, 28];
// A note this much softer and shorter than the note under it is taken as its overtone; a chord's
// real octave lasts about as long as its root.
const OVERTONE_RATIO = 0.75;
const OVERTONE_LENGTH_RATIO = 0.5;
// Onsets this close count as one attack.
const SAME_ATTACK_SECONDS = 0.06;
// A note softer than this share of the loudest note sounding at its onset is decay noise.
const FAINT_RATIO = 0.5;
// A note of the same pitch starting this soon after one ends, and this much softer, is its echo; a
// real repeated note is struck about as hard as the one before.
const ECHO_GAP_SECONDS = 0.15;
const ECHO_RATIO = 0.85;

function soundingAt(n: NoteEvent, t: number): boolean {
  return n.startSeconds <= t + SAME_ATTACK_SECONDS && n.startSeconds + n.durationSeconds > t;
}

/** The notes that are not overtones or decay noise of another note, in their given order. */
export function removeGhostNotes(notes: readonly NoteEvent[]): NoteEvent[] {
  return notes.filter((n) => {
    for (const m of notes) {
      if (m === n || !soundingAt(m, n.startSeconds)) continue;
      if (
        OVERTONE_INTERVALS.includes(n.pitch - m.pitch) &&
        n.amplitude < OVERTONE_RATIO * m.amplitude &&
        n.durationSeconds < OVERTONE_LENGTH_RATIO * m.durationSeconds
      )
        return false;
      if (n.amplitude < FAINT_RATIO * m.amplitude) return false;
    }
    for (const m of notes) {
      if (m === n || m.pitch !== n.pitch || m.startSeconds >= n.startSeconds) continue;
      const end = m.startSeconds + m.durationSeconds;
      if (end + ECHO_GAP_SECONDS >= n.startSeconds && n.amplitude < ECHO_RATIO * m.amplitude) return false;
    }
    return true;
  });
}
