// Editing operations on the kit's score model at the Edit cursor. Each one changes the score in
// place and answers what the editor must do next (new cursor, note to sound, status text), or
// null when it changed nothing. The caller publishes a non-null result with the engine's commit
// (finish, redraw, MIDI rebuild, preview).
import {
  Duration,
  HarmonicType,
  VibratoType,
  newBar,
  newEmptyBeat,
  newMasterBar,
  newNote,
  newTempoAutomation,
  newVoice,
  type Note,
  type Score,
} from './engine';
import { clamp, cursorSelection, kitStringOf, type EditCursor } from './cursor';

export const MAX_FRET = 24;
export const MIN_TEMPO = 30;
export const MAX_TEMPO = 240;

export interface EditResult {
  cursor: EditCursor;
  /** The note to sound after the redraw. */
  note?: Note;
  /** First master bar the edit touched (the redraw may keep everything before it). */
  firstChangedMasterBar?: number;
  /** A message for the editor's status line. */
  status?: string;
  /** The new value of the BPM field. */
  tempoField?: number;
}

export type EffectKind = 'vibrato' | 'palmMute' | 'letRing' | 'harmonic';

/** The five duration buttons, in order. */
export const DURATION_CHOICES: readonly Duration[] = [
  Duration.Whole,
  Duration.Half,
  Duration.Quarter,
  Duration.Eighth,
  Duration.Sixteenth,
];

// Frets where a natural harmonic node lies and the kit knows its sounding pitch.
const HARMONIC_NODES = new Set([3, 4, 5, 7, 9, 12, 16, 19, 24]);

/**
 * The harmonic fret for a natural harmonic on a note at `fret`: the fret itself when a node lies
 * there, else the octave node. Without it the kit would sound the plain open string.
 */
export function naturalHarmonicValue(fret: number): number {
  return HARMONIC_NODES.has(fret) ? fret : 12;
}

/** The cursor moved to the next beat, into the next bar at a bar's end; unchanged at the very end. */
export function advanceCursor(score: Score | null, cursor: EditCursor): EditCursor {
  const { staff, voice } = cursorSelection(score, cursor);
  if (!staff || !voice) return cursor;
  if (cursor.beat + 1 < voice.beats.length) return { ...cursor, beat: cursor.beat + 1 };
  if (cursor.bar + 1 < staff.bars.length) return { ...cursor, bar: cursor.bar + 1, beat: 0 };
  return cursor;
}

/** Writes fret (kept to 0..24) on display string d of the cursor beat, adding the note when missing. */
export function setFret(
  score: Score | null,
  cursor: EditCursor,
  displayString: number,
  fret: number,
  advance: boolean,
): EditResult | null {
  const { beat, tuning } = cursorSelection(score, cursor);
  if (!beat) return null;
  const f = clamp(Math.trunc(fret), 0, MAX_FRET);
  const kitString = kitStringOf(tuning.length, displayString);
  // A display index past the staff's strings has no kit string to write to.
  if (kitString < 1 || kitString > tuning.length) return null;
  let note = beat.getNoteOnString(kitString);
  beat.isEmpty = false;
  if (note) {
    note.fret = f;
    if (note.harmonicType === HarmonicType.Natural) note.harmonicValue = naturalHarmonicValue(f);
  } else {
    note = newNote(kitString, f);
    beat.addNote(note);
  }
  const written = { ...cursor, string: displayString };
  return {
    cursor: advance ? advanceCursor(score, written) : written,
    note,
    firstChangedMasterBar: cursor.bar,
  };
}

/** Removes the note on the cursor's string; a beat left without notes becomes a rest. */
export function clearNote(score: Score | null, cursor: EditCursor): EditResult | null {
  const { beat, tuning } = cursorSelection(score, cursor);
  const note = beat?.getNoteOnString(kitStringOf(tuning.length, cursor.string));
  if (!beat || !note) return null;
  beat.removeNote(note);
  if (beat.notes.length === 0) beat.isEmpty = true;
  return { cursor, firstChangedMasterBar: cursor.bar };
}

export function setDuration(score: Score | null, cursor: EditCursor, duration: Duration): EditResult | null {
  const { beat } = cursorSelection(score, cursor);
  if (!beat) return null;
  beat.duration = duration;
  return { cursor, firstChangedMasterBar: cursor.bar };
}

/** Dotted ↔ plain; a double-dotted beat loses both dots. */
export function toggleDot(score: Score | null, cursor: EditCursor): EditResult | null {
  const { beat } = cursorSelection(score, cursor);
  if (!beat) return null;
  beat.dots = beat.dots > 0 ? 0 : 1;
  return { cursor, firstChangedMasterBar: cursor.bar };
}

/** Takes every note out of the cursor beat, leaving a rest of the same duration. */
export function makeRest(score: Score | null, cursor: EditCursor): EditResult | null {
  const { beat } = cursorSelection(score, cursor);
  if (!beat) return null;
  while (beat.notes.length > 0) beat.removeNote(beat.notes[0]!);
  beat.isEmpty = true;
  return { cursor, firstChangedMasterBar: cursor.bar };
}

export function toggleEffect(score: Score | null, cursor: EditCursor, kind: EffectKind): EditResult | null {
  const { beat, tuning } = cursorSelection(score, cursor);
  const note = beat?.getNoteOnString(kitStringOf(tuning.length, cursor.string));
  if (!note) return null;
  switch (kind) {
    case 'vibrato':
      note.vibrato = note.vibrato === VibratoType.None ? VibratoType.Slight : VibratoType.None;
      break;
    case 'palmMute':
      note.isPalmMute = !note.isPalmMute;
      break;
    case 'letRing':
      note.isLetRing = !note.isLetRing;
      break;
    case 'harmonic':
      if (note.harmonicType === HarmonicType.None) {
        note.harmonicType = HarmonicType.Natural;
        note.harmonicValue = naturalHarmonicValue(note.fret);
      } else {
        note.harmonicType = HarmonicType.None;
        note.harmonicValue = 0;
      }
      break;
  }
  return { cursor, note, firstChangedMasterBar: cursor.bar };
}

/** Whether an effect button is drawn as on for a note. */
export function effectIsOn(note: Note | null, kind: EffectKind): boolean {
  if (!note) return false;
  switch (kind) {
    case 'vibrato':
      return note.vibrato !== VibratoType.None;
    case 'palmMute':
      return note.isPalmMute;
    case 'letRing':
      return note.isLetRing;
    case 'harmonic':
      return note.harmonicType !== HarmonicType.None;
  }
}

/** Inserts an empty beat of the cursor beat's duration after it (or a quarter into an empty voice). */
export function insertEmptyBeat(score: Score | null, cursor: EditCursor): EditResult | null {
  const { voice, beat } = cursorSelection(score, cursor);
  if (!voice) return null;
  const added = newEmptyBeat(beat ? beat.duration : Duration.Quarter);
  if (beat) {
    voice.insertBeat(beat, added);
    return { cursor: { ...cursor, beat: cursor.beat + 1 }, firstChangedMasterBar: cursor.bar };
  }
  voice.addBeat(added);
  return { cursor: { ...cursor, beat: voice.beats.length - 1 }, firstChangedMasterBar: cursor.bar };
}

/** Removes the cursor beat; a voice's last beat is never removed. */
export function deleteCursorBeat(score: Score | null, cursor: EditCursor): EditResult | null {
  const { voice, beat } = cursorSelection(score, cursor);
  if (!voice || !beat || voice.beats.length <= 1) return null;
  voice.beats.splice(cursor.beat, 1);
  // finish() relinks beats forward but keeps a last beat's link into the beat just removed.
  const last = voice.beats[voice.beats.length - 1];
  if (last?.nextBeat === beat) last.nextBeat = null;
  return { cursor: { ...cursor, beat: Math.max(0, cursor.beat - 1) }, firstChangedMasterBar: cursor.bar };
}

/**
 * Appends a master bar in the last bar's time signature, and to every staff of every track a bar
 * of empty quarter beats, one per count of the numerator.
 */
export function appendBar(score: Score | null, cursor: EditCursor): EditResult | null {
  const { staff } = cursorSelection(score, cursor);
  if (!score || !staff) return null;
  const last = score.masterBars[score.masterBars.length - 1];
  const numerator = last?.timeSignatureNumerator ?? 4;
  const denominator = last?.timeSignatureDenominator ?? 4;
  score.addMasterBar(newMasterBar(numerator, denominator));
  for (const track of score.tracks) {
    for (const s of track.staves) {
      const bar = newBar();
      // The kit expects a bar to have as many voices as the bar before it; the extra ones stay empty.
      const voiceCount = Math.max(1, s.bars[s.bars.length - 1]?.voices.length ?? 1);
      for (let v = 0; v < voiceCount; v++) {
        const voice = newVoice();
        if (v === 0) {
          for (let i = 0; i < numerator; i++) voice.addBeat(newEmptyBeat(Duration.Quarter));
        } else {
          voice.addBeat(newEmptyBeat(Duration.Quarter));
        }
        bar.addVoice(voice);
      }
      s.addBar(bar);
    }
  }
  const barIndex = staff.bars.length - 1;
  return {
    cursor: { ...cursor, bar: barIndex, beat: 0 },
    firstChangedMasterBar: Math.max(0, score.masterBars.length - 2),
    status: `Added bar ${barIndex + 1}`,
  };
}

/** Removes the score's last bar (never its only one), wherever the cursor stands. */
export function removeLastBar(score: Score | null, cursor: EditCursor): EditResult | null {
  const { staff } = cursorSelection(score, cursor);
  if (!score || !staff || score.masterBars.length <= 1) return null;
  score.masterBars.pop();
  const lastMaster = score.masterBars[score.masterBars.length - 1];
  if (lastMaster) lastMaster.nextMasterBar = null;
  for (const track of score.tracks) {
    for (const s of track.staves) {
      if (s.bars.length <= 1) continue;
      s.bars.pop();
      const lastBar = s.bars[s.bars.length - 1];
      if (!lastBar) continue;
      // finish() relinks forward from each bar but leaves links into the removed bar in place.
      lastBar.nextBar = null;
      for (const voice of lastBar.voices) {
        const lastBeat = voice.beats[voice.beats.length - 1];
        if (lastBeat) lastBeat.nextBeat = null;
      }
    }
  }
  return {
    cursor: { ...cursor, bar: Math.min(cursor.bar, staff.bars.length - 1), beat: 0 },
    firstChangedMasterBar: Math.max(0, score.masterBars.length - 1),
  };
}

/** Writes the opening tempo (kept to 30..240), creating the tempo automation when missing. */
export function setTempo(score: Score | null, cursor: EditCursor, value: number): EditResult | null {
  if (!score) return null;
  const v = clamp(value, MIN_TEMPO, MAX_TEMPO);
  const first = score.masterBars[0];
  if (first) {
    const automation = first.tempoAutomations[0];
    if (automation) automation.value = v;
    else first.tempoAutomations.push(newTempoAutomation(v));
  }
  return { cursor, tempoField: v, firstChangedMasterBar: 0 };
}
