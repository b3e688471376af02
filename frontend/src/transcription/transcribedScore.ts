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
} from '../notation';
import { meterParts } from './noteEvents';
import type { NoteValue } from './quantise';
import type { TranscriptionPlan } from './transcriptionPlan';

export interface TranscriptionSource {
  /** The take's file name as the performer sees it. */
  takeFileName: string;
  /** The take's SHA-256, hex. */
  sha256: string;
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

/** Builds the finished score of a transcription plan, titled from the work title. */
export function buildTranscribedScore(
  plan: TranscriptionPlan,
  source: TranscriptionSource,
  title: string,
  settings: KitSettings,
): Score {
  const { bars, fingerings, tuning, barTempi } = plan;
  const { numerator, denominator } = meterParts(plan.meter);
  const score = newGuitarScore(title.trim() || 'Transcription', tuning);
  score.notices = transcriptionNotice(source);
  const staff = score.tracks[0]!.staves[0]!;
  let beatIndex = 0;
  bars.forEach((bar, barIndex) => {
    const masterBar = newMasterBar(numerator, denominator, barIndex === 0 && plan.pickup);
    // Each bar plays at the take's tempo there, so the synth follows the performance.
    const tempo = barTempi[barIndex]!;
    if (barIndex === 0 || tempo !== barTempi[barIndex - 1])
      masterBar.tempoAutomations.push(newTempoAutomation(tempo));
    score.addMasterBar(masterBar);
    const modelBar = newBar();
    const voice = newVoice();
    for (const beat of bar.beats) {
      const modelBeat = newBeat(durationOf(beat.value), beat.value.dotted, beat.value.triplet);
      const notes = fingerings[beatIndex++] ?? [];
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
