// Note events to bars of beats against the take's own tempo map: each onset is placed within the
// beat it falls in, on that beat's sixteenths or, where the onsets say so, its triplet eighths;
// lengths are note values from the whole to the sixteenth, dotted where that saves a tie. Pure:
// the score builder turns the result into the kit's model.
import type { NoteEvent } from './noteEvents';
import { beatIndexAt, beatTime, type TempoMap } from './tempoMap';

/** A note value in ticks (a quarter is 12) with its plain value, dot and triplet mark. */
export interface NoteValue {
  ticks: number;
  /** 1 = whole, 2 = half, 4 = quarter, 8 = eighth, 16 = sixteenth. */
  value: 1 | 2 | 4 | 8 | 16;
  dotted: boolean;
  /** Three in the time of two. */
  triplet: boolean;
}

// Largest first: a greedy split gives the fewest pieces for every length up to a bar.
const NOTE_VALUES: readonly NoteValue[] = [
  { ticks: 48, value: 1, dotted: false, triplet: false },
  { ticks: 36, value: 2, dotted: true, triplet: false },
  { ticks: 24, value: 2, dotted: false, triplet: false },
  { ticks: 18, value: 4, dotted: true, triplet: false },
  { ticks: 12, value: 4, dotted: false, triplet: false },
  { ticks: 9, value: 8, dotted: true, triplet: false },
  { ticks: 6, value: 8, dotted: false, triplet: false },
  { ticks: 3, value: 16, dotted: false, triplet: false },
];
const QUARTER = NOTE_VALUES[4]!;
const TRIPLET_QUARTER: NoteValue = { ticks: 8, value: 4, dotted: false, triplet: true };
const TRIPLET_EIGHTH: NoteValue = { ticks: 4, value: 8, dotted: false, triplet: true };

/** Splits a length in ticks (a multiple of a sixteenth) into note values, longest first. */
export function splitIntoNoteValues(ticks: number): NoteValue[] {
  const parts: NoteValue[] = [];
  let left = ticks;
  while (left > 0) {
    const fit = NOTE_VALUES.find((v) => v.ticks <= left);
    if (!fit) break;
    parts.push(fit);
    left -= fit.ticks;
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
  /** Length in ticks: a full bar, or the pickup's beats. */
  ticks: number;
}

interface Span {
  start: number;
  end: number;
  pitches: number[];
}

// A beat is written in triplets only when they fit its onsets this much better than sixteenths.
const TRIPLET_PREFERENCE = 0.5;

/** Per beat of the map: whether its onsets are triplet eighths rather than sixteenths. */
function tripletBeats(events: readonly NoteEvent[], map: TempoMap): Set<number> {
  const triplet = new Set<number>();
  // A compound beat already holds three eighths.
  if (map.beatTicks % 12 !== 0) return triplet;
  const errors = new Map<number, { duple: number; triple: number; offGrid: boolean }>();
  for (const e of events) {
    const at = beatIndexAt(map, e.startSeconds);
    const beat = Math.floor(at + 1 / 24);
    const frac = at - beat;
    const entry = errors.get(beat) ?? { duple: 0, triple: 0, offGrid: false };
    const d = Math.abs(frac * 4 - Math.round(frac * 4)) / 4;
    const t = Math.abs(frac * 3 - Math.round(frac * 3)) / 3;
    entry.duple += d * d;
    entry.triple += t * t;
    if (Math.round(frac * 3) % 3 !== 0 && t < d) entry.offGrid = true;
    errors.set(beat, entry);
  }
  for (const [beat, e] of errors) if (e.offGrid && e.triple < TRIPLET_PREFERENCE * e.duple) triplet.add(beat);
  return triplet;
}

/** A time as ticks from the first bar's start, on the grid of the beat it falls in. */
function tickOf(seconds: number, map: TempoMap, triplet: Set<number>): number {
  const at = Math.max(0, beatIndexAt(map, seconds));
  const beat = Math.floor(at);
  const step = triplet.has(beat) ? map.beatTicks / 3 : 3;
  const steps = map.beatTicks / step;
  return beat * map.beatTicks + Math.round((at - beat) * steps) * step;
}

/**
 * Groups events by their quantised onset; a chord's length is its longest note, cut at the next
 * onset. A gap shorter than half a beat before the next onset is the note ringing on (or the
 * model losing its decay), not a rest, so the note is held up to it.
 */
function spansOf(events: readonly NoteEvent[], map: TempoMap, triplet: Set<number>): Span[] {
  const byOnset = new Map<number, { end: number; pitches: Set<number> }>();
  for (const e of events) {
    const start = tickOf(e.startSeconds, map, triplet);
    const minimum = triplet.has(Math.floor(start / map.beatTicks)) ? map.beatTicks / 3 : 3;
    let end = Math.max(start + minimum, tickOf(e.startSeconds + e.durationSeconds, map, triplet));
    // The end of a long note is heard less sharply than its attack: to the half beat.
    if (end - start >= map.beatTicks) {
      const half = map.beatTicks / 2;
      end = Math.max(start + half, Math.round(end / half) * half);
    }
    const group = byOnset.get(start) ?? { end, pitches: new Set<number>() };
    group.end = Math.max(group.end, end);
    group.pitches.add(e.pitch);
    byOnset.set(start, group);
  }
  const starts = [...byOnset.keys()].sort((a, b) => a - b);
  return starts.map((start, i) => {
    const group = byOnset.get(start)!;
    const next = i + 1 < starts.length ? starts[i + 1]! : Number.POSITIVE_INFINITY;
    const end = next - group.end < map.beatTicks / 2 ? next : Math.min(group.end, next);
    return { start, end, pitches: [...group.pitches].sort((a, b) => a - b) };
  });
}

/** Note values for [from, to) inside one bar, written in triplets within triplet beats. */
function valuesBetween(from: number, to: number, map: TempoMap, triplet: Set<number>): NoteValue[] {
  const out: NoteValue[] = [];
  let position = from;
  while (position < to) {
    const beat = Math.floor(position / map.beatTicks);
    const beatEnd = (beat + 1) * map.beatTicks;
    if (triplet.has(beat)) {
      const end = Math.min(to, beatEnd);
      const length = end - position;
      const offset = position - beat * map.beatTicks;
      if (length === map.beatTicks) out.push(QUARTER);
      else if (length >= 8 && offset <= 4) {
        out.push(TRIPLET_QUARTER);
        if (length > 8) out.push(TRIPLET_EIGHTH);
      } else for (let k = 0; k < length / 4; k++) out.push(TRIPLET_EIGHTH);
      position = end;
      continue;
    }
    // Plain values up to the next triplet beat.
    let end = to;
    for (let b = beat + 1; b * map.beatTicks < to; b++)
      if (triplet.has(b)) {
        end = b * map.beatTicks;
        break;
      }
    out.push(...splitIntoNoteValues(end - position));
    position = end;
  }
  return out;
}

/** The ticks each bar holds: the pickup bar first when there is one. */
function barLengths(map: TempoMap, totalTicks: number): number[] {
  const full = map.beatsPerBar * map.beatTicks;
  const lengths: number[] = [];
  let covered = 0;
  if (map.pickupBeats > 0) {
    lengths.push(map.pickupBeats * map.beatTicks);
    covered = lengths[0]!;
  }
  while (covered < totalTicks || lengths.length === 0) {
    lengths.push(full);
    covered += full;
  }
  return lengths;
}

/** Drops notes shorter than a 32nd at the local tempo, unless one leads straight into the next note (a grace). */
export function dropShortNotes(events: readonly NoteEvent[], map: TempoMap): NoteEvent[] {
  return events.filter((e) => {
    const beat = Math.floor(beatIndexAt(map, e.startSeconds));
    const thirtySecond = ((beatTime(map, beat + 1) - beatTime(map, beat)) * 3) / (map.beatTicks * 2);
    if (e.durationSeconds >= thirtySecond) return true;
    const end = e.startSeconds + e.durationSeconds;
    return events.some(
      (o) => o !== e && o.pitch !== e.pitch && o.startSeconds >= end - 0.01 && o.startSeconds - end < 0.06,
    );
  });
}

/**
 * Quantises note events against a tempo map into its bars. Notes that start together become one
 * beat's chord; silence between notes becomes rests; a note crossing a bar line is tied over it.
 * The last bar is filled up with rests. No events give one bar of rest.
 */
export function quantiseNotes(events: readonly NoteEvent[], map: TempoMap): QuantisedBar[] {
  const triplet = tripletBeats(events, map);
  const spans = spansOf(events, map, triplet);
  const totalEnd = spans.length > 0 ? spans[spans.length - 1]!.end : 0;
  const lengths = barLengths(map, totalEnd);
  const barStartTicks: number[] = [];
  lengths.reduce((at, length) => (barStartTicks.push(at), at + length), 0);
  const barEnd = barStartTicks[barStartTicks.length - 1]! + lengths[lengths.length - 1]!;
  const bars: QuantisedBar[] = lengths.map((ticks) => ({ beats: [], ticks }));

  // Everything, rests included, as consecutive segments of the timeline.
  const segments: Span[] = [];
  let cursor = 0;
  for (const span of spans) {
    if (span.start > cursor) segments.push({ start: cursor, end: span.start, pitches: [] });
    segments.push(span);
    cursor = span.end;
  }
  if (cursor < barEnd) segments.push({ start: cursor, end: barEnd, pitches: [] });

  let barIndex = 0;
  for (const segment of segments) {
    let position = segment.start;
    let first = true;
    while (position < segment.end) {
      while (barIndex + 1 < bars.length && barStartTicks[barIndex + 1]! <= position) barIndex++;
      const pieceEnd = Math.min(segment.end, barStartTicks[barIndex]! + lengths[barIndex]!);
      for (const value of valuesBetween(position, pieceEnd, map, triplet)) {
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
