// Import of score files in Chromium against the built page: for each file, the time from the
// chooser's change to the score announced and drawn, and the longest task the page's thread ran
// meanwhile (the browser's long-task record: 50 ms or more; "-" when there was none). The files
// are the project's own fault corpus plus a few larger scores written here. Prints figures and
// asserts nothing.
//
//   cd frontend && npm run build && node bench/score-import.mjs [rounds] [--dist DIR]
//       --dist serves another build of the page (e.g. one made before a change) to compare.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as alphaTab from '@coderline/alphatab';
import { startPreview, launchBrowser } from '../tests/browser/support.mjs';
import { faultCorpus, lyingSizesMxl } from '../tests/fixtures/faultCorpus.mjs';
import { mxlBytes } from '../tests/fixtures/scoreFixtures.mjs';

const args = process.argv.slice(2);
const distAt = args.indexOf('--dist');
const outDir = distAt >= 0 ? args[distAt + 1] : undefined;
const rounds = Number(args.find((a, i) => /^\d+$/.test(a) && args[i - 1] !== '--dist') ?? 3);

/** Guitar Pro 7 bytes of a score with `bars` bars of eighths on a guitar and a drum track. */
function largeGp7(bars) {
  const guitar = '0.6.8 2.4.8 2.3.8 1.2.8 0.1.8 1.2.8 2.3.8 2.4.8 |';
  const drums =
    '(KickHit HiHatClosed).8 HiHatClosed.8 (SnareHit HiHatClosed).8 HiHatClosed.8 '.repeat(2) + '|';
  const tex = [
    `\\title "Long Reel ${bars}"`,
    '\\tempo 112',
    '\\track "Guitar"',
    '.',
    ...Array.from({ length: bars }, () => guitar),
    '\\track "Drums"',
    '\\instrument percussion',
    '\\articulation defaults',
    '.',
    ...Array.from({ length: bars }, () => drums),
  ].join('\n');
  const settings = new alphaTab.Settings();
  const importer = new alphaTab.importer.AlphaTexImporter();
  importer.initFromString(tex, settings);
  return new alphaTab.exporter.Gp7Exporter().export(importer.readScore(), settings);
}

const files = [
  ...faultCorpus(),
  { name: 'harbour.mxl', bytes: mxlBytes() },
  { name: 'long-reel-200.gp', bytes: largeGp7(200) },
  { name: 'long-reel-1000.gp', bytes: largeGp7(1000) },
  { name: 'lying-sizes-48mb.mxl', bytes: lyingSizesMxl(48 * 1024 * 1024) },
];

// Page function: picks the file in the chooser and resolves when the status names it and the
// next render has finished; answers the elapsed time and the longest task meanwhile.
function pageImport({ name }) {
  return new Promise((resolve) => {
    const container = document.querySelector('[data-testid=score-container]');
    const status = document.querySelector('[data-testid=editor-status]');
    const rendersBefore = container.dataset.renders;
    let longest = 0;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
    });
    observer.observe({ type: 'longtask' });
    const start = performance.now();
    const check = () => {
      if (status.textContent !== `Loaded ${name}` || container.dataset.renders === rendersBefore) return;
      const elapsed = performance.now() - start;
      mutations.disconnect();
      // Long tasks are reported after they end: give the last one a moment to arrive.
      setTimeout(() => {
        observer.disconnect();
        resolve({ elapsed, longest });
      }, 100);
    };
    const mutations = new MutationObserver(check);
    mutations.observe(container, { attributes: true, attributeFilter: ['data-renders'] });
    mutations.observe(status, { childList: true, characterData: true, subtree: true });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await startPreview({ outDir });
const session = await launchBrowser({ viewport: { width: 1280, height: 1600 } });
const dir = mkdtempSync(join(tmpdir(), 'cantora-import-bench-'));
try {
  const { page } = session;
  await page.goto(server.url);
  await page.getByTestId('highlight-box').waitFor({ timeout: 30_000 });
  console.log(`Chromium, ${outDir ?? 'dist'}: import → score drawn, median of ${String(rounds)}`);
  for (const { name, bytes } of files) {
    const times = [];
    const blocks = [];
    for (let round = 0; round < rounds; round++) {
      // A new name each round: the chooser ignores the same file picked again.
      const roundName = `${String(round)}-${name}`;
      const path = join(dir, roundName);
      writeFileSync(path, bytes);
      const pending = page.evaluate(pageImport, { name: roundName });
      await page.getByTestId('score-import').setInputFiles(path);
      const { elapsed, longest } = await pending;
      times.push(elapsed);
      blocks.push(longest);
    }
    const block = median(blocks);
    console.log(
      `  ${name.padEnd(24)} ${String(bytes.length).padStart(9)} B  ${median(times).toFixed(0).padStart(6)} ms  ` +
        `longest task ${block > 0 ? `${block.toFixed(0)} ms` : '-'} (max ${Math.max(...blocks).toFixed(0)} ms)`,
    );
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
  await session.close();
  await server.close();
}
