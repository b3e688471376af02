// Quantised bars and their fingerings as a score in the kit's model: the editor shows and edits
// it like any imported score.
import {
  Duration,
  finishScore,
  newBar,
  newBeat,
  newGuitarScore,
  newMasterBar,
  newNote,
  newTempoAutomation,
  newVoice,
  type KitSettings,
  type Score,
} from '../notation/engine';
import { meterParts, type NoteEvent, type TranscriptionMeter } from './noteEvents';
import { quantiseNotes, type NoteValue } from './quantise';
import { assignTab, STANDARD_TUNING } from './tabAssign';

export interface TranscriptionSource {
  /** The take's file name as the performer sees it. */
  takeFileName: string;
  /** The take's SHA-256, hex. */
  sha256: string;
}

export interface TranscriptionOptions {
  /** The work title; the score's title. */
  title: string;
  bpm: number;
  meter: TranscriptionMeter;
  /** Open-string pitches, lowest first. */
  tuning?: readonly number[];
}

/** The score's first line of notes, naming the take it was transcribed from. */
export function transcriptionNotice(source: TranscriptionSource): string {
  return `Transcribed from ${source.takeFileName} \u00b7 SHA-256 ${source.sha256.slice(0, 16)}\u2026`;
}

function durationOf(value: NoteValue): Duration {
  switch (value.value) {
    case 1:
      return Duration.Whole;
    case 2:
      return Duration.Half;
    case 4:
      return Duration.Quarter;
    case 8:
      return Duration.Eighth;
    default:
      return Duration.Sixteenth;
  }
}

/** Builds the finished score of a transcription. */
export function buildTranscribedScore(
  events: readonly NoteEvent[],
  source: TranscriptionSource,
  options: TranscriptionOptions,
  settings: KitSettings,
): Score {
  const tuning = options.tuning ?? STANDARD_TUNING;
  const bpm = Math.round(options.bpm);
  const { numerator, denominator } = meterParts(options.meter);
  const bars = quantiseNotes(events, bpm, options.meter);
  const beats = bars.flatMap((bar) => bar.beats);
  // A tied beat holds its notes on the strings they started on, so only struck beats are searched.
  const struck = assignTab(
    beats.map((b) => (b.tied ? [] : b.pitches)),
    tuning,
  );
  const fingerings = struck.slice();
  for (let i = 1; i < beats.length; i++) if (beats[i]!.tied) fingerings[i] = fingerings[i - 1]!;

  const score = newGuitarScore(options.title.trim() || 'Transcription', tuning);
  score.notices = transcriptionNotice(source);
  const staff = score.tracks[0]!.staves[0]!;
  let beatIndex = 0;
  bars.forEach((bar, barIndex) => {
    const masterBar = newMasterBar(numerator, denominator);
    if (barIndex === 0) masterBar.tempoAutomations.push(newTempoAutomation(bpm));
    score.addMasterBar(masterBar);
    const modelBar = newBar();
    const voice = newVoice();
    for (const beat of bar.beats) {
      const modelBeat = newBeat(durationOf(beat.value), beat.value.dotted);
      const notes = fingerings[beatIndex++] ?? [];
      if (notes.length === 0) modelBeat.isEmpty = false;
      for (const f of notes) {
        const note = newNote(f.string, f.fret);
        note.isTieDestination = beat.tied;
        modelBeat.addNote(note);
      }
      voice.addBeat(modelBeat);
    }
    modelBar.addVoice(voice);
    staff.addBar(modelBar);
  });
  finishScore(score, settings);
  return score;
}
