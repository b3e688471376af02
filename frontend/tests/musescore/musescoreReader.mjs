// Reads MusicXML files with MuseScore 3 (Debian's musescore3), converting each to a Standard MIDI
// File headless: a reader of the format that this project does not write.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** MuseScore's MIDI rendering of each MusicXML text, in order. */
export function midiFromMuseScore(texts) {
  const dir = mkdtempSync(join(tmpdir(), 'cantora-musescore-'));
  try {
    // One start converts them all through a job file.
    const jobs = texts.map((text, i) => {
      const input = join(dir, `${i}.musicxml`);
      writeFileSync(input, text);
      return { in: input, out: join(dir, `${i}.mid`) };
    });
    const jobFile = join(dir, 'jobs.json');
    writeFileSync(jobFile, JSON.stringify(jobs));
    execFileSync('mscore3', ['-j', jobFile], {
      env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', HOME: dir, XDG_RUNTIME_DIR: dir },
      timeout: 180_000,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    return jobs.map((job) => new Uint8Array(readFileSync(job.out)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
