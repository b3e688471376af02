// Note events to a grid of sixteenths, then to bars of beats whose lengths are note values from the
// whole to the sixteenth, dotted where that saves a tie. Pure: the score builder turns the result
// into the kit's model.
import { meterParts, type NoteEvent, type TranscriptionMeter } from './noteEvents';

/** A note value in sixteenths with its plain value (1 whole .. 16 sixteenth) and dot. */
export interface NoteValue {
  sixteenths: number;
  /** 1 = whole, 2 = half, 4 = quarter, 8 = eighth, 16 = sixteenth. */
  value: 1 | 2 | 4 | 8 | 16;
  dotted: boolean;
}

// Largest first: a greedy split gives the fewest pieces for every length up to a bar.
const NOTE_VALUES: readonly NoteValue[] = [
  { sixteenths: 16, value: 1, dotted: false },
  { sixteenths: 12, value: 2, dotted: true },
  { sixteenths: 8, value: 2, dotted: false },
  { sixteenths: 6, value: 4, dotted: true },
  { sixteenths: 4, value: 4, dotted: false },
  { sixteenths: 3, value: 8, dotted: true },
  { sixteenths: 2, value: 8, dotted: false },
  { sixteenths: 1, value: 16, dotted: false },
];

/** Splits a length in sixteenths into note values, longest first. */
export function splitIntoNoteValues(sixteenths: number): NoteValue[] {
  const parts: NoteValue[] = [];
  let left = sixteenths;
  while (left > 0) {
    const fit = NOTE_VALUES.find((v) => v.sixteenths <= left);
    if (!fit) break;
    parts.push(fit);
    left -= fit.sixteenths;
  }
  return parts;
}

/** One beat of a quantised bar: pitches sounding together (empty for a rest). */
export interface QuantisedBeat {
  pitches: number[];
  value: NoteValue;
  /** The beat continues the previous beat's notes (a note held over a bar line or split). */
  tied: boolean;
}

export interface QuantisedBar {
  beats: QuantisedBeat[];
}

interface Span {
  start: number;
  end: number;
  pitches: number[];
}

/** Groups events by their onset on the sixteenth grid; a chord's length is its longest note, cut at the next onset. */
function spansOf(events: readonly NoteEvent[], sixteenthSeconds: number): Span[] {
  const byOnset = new Map<number, { end: number; pitches: Set<number> }>();
  for (const e of events) {
    const start = Math.max(0, Math.round(e.startSeconds / sixteenthSeconds));
    const end = Math.max(start + 1, Math.round((e.startSeconds + e.durationSeconds) / sixteenthSeconds));
    const group = byOnset.get(start) ?? { end, pitches: new Set<number>() };
    group.end = Math.max(group.end, end);
    group.pitches.add(e.pitch);
    byOnset.set(start, group);
  }
  const starts = [...byOnset.keys()].sort((a, b) => a - b);
  return starts.map((start, i) => {
    const group = byOnset.get(start)!;
    const next = i + 1 < starts.length ? starts[i + 1]! : Number.POSITIVE_INFINITY;
    return { start, end: Math.min(group.end, next), pitches: [...group.pitches].sort((a, b) => a - b) };
  });
}

/**
 * Quantises note events at a tempo into bars of the meter. Notes that sound together become one
 * beat's chord; silence between notes becomes rests; a note crossing a bar line is tied over it.
 * The last bar is filled up with rests. No events give one bar of rest.
 */
export function quantiseNotes(
  events: readonly NoteEvent[],
  bpm: number,
  meter: TranscriptionMeter,
): QuantisedBar[] {
  const sixteenthSeconds = 60 / bpm / 4;
  const barLength = meterParts(meter).sixteenths;
  const spans = spansOf(events, sixteenthSeconds);
  const totalEnd = spans.length > 0 ? spans[spans.length - 1]!.end : 0;
  const barCount = Math.max(1, Math.ceil(totalEnd / barLength));
  const bars: QuantisedBar[] = Array.from({ length: barCount }, () => ({ beats: [] }));

  // Everything, rests included, as consecutive segments of the timeline.
  const segments: Span[] = [];
  let cursor = 0;
  for (const span of spans) {
    if (span.start > cursor) segments.push({ start: cursor, end: span.start, pitches: [] });
    segments.push(span);
    cursor = span.end;
  }
  if (cursor < barCount * barLength) segments.push({ start: cursor, end: barCount * barLength, pitches: [] });

  for (const segment of segments) {
    let position = segment.start;
    let first = true;
    while (position < segment.end) {
      const barIndex = Math.floor(position / barLength);
      const pieceEnd = Math.min(segment.end, (barIndex + 1) * barLength);
      for (const value of splitIntoNoteValues(pieceEnd - position)) {
        bars[barIndex]!.beats.push({
          pitches: segment.pitches,
          value,
          tied: !first && segment.pitches.length > 0,
        });
        first = false;
      }
      position = pieceEnd;
    }
  }
  return bars;
}

/**
 * A tempo estimated from the onsets: the median gap between distinct onsets is taken as a beat
 * (or a half or double of it), brought into 60..180 BPM. 120 when there are too few onsets.
 */
export function estimateTempo(events: readonly NoteEvent[]): number {
  const onsets = [...new Set(events.map((e) => Math.round(e.startSeconds * 100) / 100))].sort(
    (a, b) => a - b,
  );
  const gaps: number[] = [];
  for (let i = 1; i < onsets.length; i++) {
    const gap = onsets[i]! - onsets[i - 1]!;
    if (gap >= 0.05) gaps.push(gap);
  }
  if (gaps.length < 2) return 120;
  gaps.sort((a, b) => a - b);
  let bpm = 60 / gaps[Math.floor(gaps.length / 2)]!;
  while (bpm < 60) bpm *= 2;
  while (bpm > 180) bpm /= 2;
  return Math.round(bpm);
}
