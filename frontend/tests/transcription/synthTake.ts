// Takes synthesised from scores the project writes: alphaTex → the editor's MIDI export →
// fluidsynth with a General MIDI SoundFont → mono float audio at the model's rate. The reference
// notes are read from the same score.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { defaultSettings, exportMidi, parseTex, type Score } from '../../src/notation/engine';
import type { NoteEvent } from '../../src/transcription/noteEvents';

export const SOUNDFONT = '/usr/share/sounds/sf2/FluidR3_GM.sf2';
const RATE = 22050;

export interface ReferenceNote {
  startSeconds: number;
  pitch: number;
}

/** The notes a score sounds, with their onsets in seconds at the score's (single) tempo. */
export function referenceNotes(score: Score): ReferenceNote[] {
  const secondsPerTick = 60 / score.tempo / 960;
  const out: ReferenceNote[] = [];
  for (const bar of score.tracks[0]!.staves[0]!.bars) {
    for (const beat of bar.voices[0]!.beats) {
      for (const note of beat.notes) {
        if (note.isTieDestination) continue;
        out.push({ startSeconds: beat.absolutePlaybackStart * secondsPerTick, pitch: note.realValue });
      }
    }
  }
  return out;
}

/** Renders a score's MIDI export through the SoundFont: mono float samples at 22,050 Hz. */
export function synthesise(score: Score): Float32Array {
  const dir = mkdtempSync(join(tmpdir(), 'cantora-synth-'));
  try {
    const mid = join(dir, 'take.mid');
    const raw = join(dir, 'take.raw');
    writeFileSync(mid, exportMidi(score, defaultSettings()));
    execFileSync(
      'fluidsynth',
      [
        '-ni',
        '-q',
        '-g',
        '0.6',
        '-r',
        String(RATE),
        '-T',
        'raw',
        '-O',
        'float',
        '-E',
        'little',
        '-F',
        raw,
        SOUNDFONT,
        mid,
      ],
      {
        stdio: 'ignore',
      },
    );
    const bytes = readFileSync(raw);
    const stereo = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 8) * 2);
    const mono = new Float32Array(stereo.length / 2);
    for (let i = 0; i < mono.length; i++) mono[i] = 0.5 * (stereo[2 * i]! + stereo[2 * i + 1]!);
    return mono;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export interface Accuracy {
  precision: number;
  recall: number;
  f: number;
}

/**
 * Note-level precision, recall and F-measure: a transcribed note matches a reference note of the
 * same pitch whose onset is within the tolerance, each note matched at most once (greedy by onset
 * distance, the usual one-to-one matching).
 */
export function noteAccuracy(
  reference: readonly ReferenceNote[],
  found: readonly NoteEvent[],
  toleranceSeconds = 0.05,
): Accuracy {
  const pairs: { r: number; f: number; d: number }[] = [];
  reference.forEach((r, ri) =>
    found.forEach((f, fi) => {
      const d = Math.abs(r.startSeconds - f.startSeconds);
      if (r.pitch === f.pitch && d <= toleranceSeconds) pairs.push({ r: ri, f: fi, d });
    }),
  );
  pairs.sort((a, b) => a.d - b.d);
  const usedR = new Set<number>();
  const usedF = new Set<number>();
  for (const p of pairs) {
    if (usedR.has(p.r) || usedF.has(p.f)) continue;
    usedR.add(p.r);
    usedF.add(p.f);
  }
  const matched = usedR.size;
  const precision = found.length === 0 ? 0 : matched / found.length;
  const recall = reference.length === 0 ? 0 : matched / reference.length;
  const f = precision + recall === 0 ? 0 : (2 * precision * recall) / (precision + recall);
  return { precision, recall, f };
}

export { parseTex };
