// Note events to the plan of a score: tempo, quantised bars and each beat's strings and frets.
// Pure and free of the notation kit, so the worker makes it and the page only builds the model.
import type { NoteEvent, TranscriptionMeter } from './noteEvents';
import { estimateTempo, quantiseNotes, type QuantisedBar } from './quantise';
import { assignTab, STANDARD_TUNING, type Fingering } from './tabAssign';

export interface PlanOptions {
  /** The tempo; null to estimate it from the onsets. */
  bpm: number | null;
  meter: TranscriptionMeter;
  /** Open-string pitches, lowest first. */
  tuning?: readonly number[];
}

export interface TranscriptionPlan {
  bpm: number;
  meter: TranscriptionMeter;
  tuning: readonly number[];
  bars: QuantisedBar[];
  /** One entry per beat of the bars in order; a tied beat repeats the fingering it continues. */
  fingerings: Fingering[][];
  noteCount: number;
}

export function planTranscription(events: readonly NoteEvent[], options: PlanOptions): TranscriptionPlan {
  const tuning = options.tuning ?? STANDARD_TUNING;
  const bpm = Math.round(options.bpm ?? estimateTempo(events));
  const bars = quantiseNotes(events, bpm, options.meter);
  const beats = bars.flatMap((bar) => bar.beats);
  // A tied beat holds its notes on the strings they started on, so only struck beats are searched.
  const fingerings = assignTab(
    beats.map((b) => (b.tied ? [] : b.pitches)),
    tuning,
  );
  for (let i = 1; i < beats.length; i++) if (beats[i]!.tied) fingerings[i] = fingerings[i - 1]!;
  return { bpm, meter: options.meter, tuning, bars, fingerings, noteCount: events.length };
}
