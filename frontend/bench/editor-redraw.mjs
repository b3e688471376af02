// Time from an edit to the end of its redraw (the kit's postRenderFinished) in Chromium, on a
// 4-bar and a 200-bar score. Prints figures and asserts nothing.
// Run from frontend/ after `npm run build`: node bench/editor-redraw.mjs [rounds]
import { startPreview, launchBrowser } from '../tests/browser/support.mjs';

const rounds = Number(process.argv[2] ?? 15);

function scoreTex(bars) {
  const bar = '0.6.8 0.3.8 0.2.8 0.1.8 2.4.8 0.3.8 0.2.8 0.1.8 |';
  return ['\\title "Bench"', '\\tempo 96', '\\ts 4 4', '.', ...Array.from({ length: bars }, () => bar)].join(
    '\n',
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Clicks a fret button and resolves with the milliseconds until the next finished render. */
async function timeEdit(page, title) {
  return page.evaluate(
    (t) =>
      new Promise((resolve) => {
        const container = document.querySelector('[data-testid=score-container]');
        const before = container.dataset.renders;
        const observer = new MutationObserver(() => {
          if (container.dataset.renders !== before) {
            observer.disconnect();
            resolve(performance.now() - start);
          }
        });
        observer.observe(container, { attributes: true, attributeFilter: ['data-renders'] });
        const start = performance.now();
        document.querySelector(`[title="${t}"]`).click();
      }),
    title,
  );
}

const server = await startPreview();
const session = await launchBrowser({ viewport: { width: 1280, height: 2400 } });
const { page } = session;
try {
  await page.goto(server.url);
  await page.getByTestId('highlight-box').waitFor({ timeout: 30_000 });
  await page.getByLabel('Auto-advance beat').uncheck();
  for (const bars of [4, 200]) {
    const renders = await page.getByTestId('score-container').getAttribute('data-renders');
    await page
      .getByTestId('score-import')
      .setInputFiles({
        name: `bench-${bars}.tex`,
        mimeType: 'text/plain',
        buffer: Buffer.from(scoreTex(bars)),
      });
    await page.waitForFunction(
      (r) => document.querySelector('[data-testid=score-container]').dataset.renders !== r,
      renders,
      { timeout: 60_000 },
    );
    const times = [];
    for (let i = 0; i < rounds + 2; i++) {
      times.push(
        await timeEdit(
          page,
          `String 1 Fret ${1 + (i % 12)} (${['F4', 'F#4', 'G4', 'G#4', 'A4', 'A#4', 'B4', 'C5', 'C#5', 'D5', 'D#5', 'E5'][i % 12]})`,
        ),
      );
    }
    const measured = times.slice(2); // the first edits also warm up the kit's caches
    console.log(
      `Chromium, ${bars} bars: edit → postRenderFinished median ${median(measured).toFixed(1)} ms, ` +
        `min ${Math.min(...measured).toFixed(1)} ms, max ${Math.max(...measured).toFixed(1)} ms (${measured.length} edits)`,
    );
  }
} finally {
  await session.close();
  await server.close();
}
