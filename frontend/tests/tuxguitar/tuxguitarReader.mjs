// Reads Guitar Pro 7 files with TuxGuitar (Debian's package) through ReadGp7.java, run headless
// in Java's source-file mode: a reader of the format that this project does not write.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HARNESS = fileURLToPath(new URL('./ReadGp7.java', import.meta.url));
const CLASS_PATH = [
  '/usr/share/tuxguitar/plugins/tuxguitar-gpx.jar',
  '/usr/share/tuxguitar/lib/*',
  '/usr/share/java/commons-compress.jar',
].join(':');

/**
 * TuxGuitar's reading of each file ({ name, bytes } pairs), in order: { tracks, bars, notes } or
 * { error }. One Java start reads them all.
 */
export function readWithTuxGuitar(files, { notes = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'cantora-tuxguitar-'));
  try {
    const paths = files.map(({ name, bytes }, i) => {
      const path = join(dir, `${i}-${name}`);
      writeFileSync(path, bytes);
      return path;
    });
    const args = [
      '-Djava.awt.headless=true',
      '-cp',
      CLASS_PATH,
      HARNESS,
      ...(notes ? ['--notes'] : []),
      ...paths,
    ];
    const out = execFileSync('java', args, {
      encoding: 'utf8',
      timeout: 120_000,
    });
    return out
      .trim()
      .split('\n')
      .map((line) => {
        const { file: _file, ...reading } = JSON.parse(line);
        return reading;
      });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
