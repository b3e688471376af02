// Imports parsed off the page's thread, in Chromium against the built page: a slow file keeps the
// page answering (a timer in the page keeps firing), shows its progress and can be cancelled with
// the previous score kept; files past the size limits are refused at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  editorStatus,
  scoreImporter,
  startEditorSession,
  readout,
  tabNumbers,
  unexpectedErrors,
  waitForSteadyTab,
} from './editor-input-support.mjs';
import { lyingSizesMxl } from '../fixtures/faultCorpus.mjs';

const MB = 1024 * 1024;
// Compressed MusicXML that takes seconds to unpack and parse, yet stays under the 64 MB limit.
const SLOW_PADDING = 48 * MB;

const editor = await startEditorSession();
const { page } = editor;
const importFile = scoreImporter(page, 'cantora-imports-');

/**
 * Waits until the page's thread has run no long task for a second: the page's own start-up (the
 * kit loading its font and SoundFont, the first drawing) must not count against an import.
 */
function waitForQuietThread() {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        let timer = setTimeout(done, 1000);
        const observer = new PerformanceObserver(() => {
          clearTimeout(timer);
          timer = setTimeout(done, 1000);
        });
        observer.observe({ type: 'longtask' });
        const giveUp = setTimeout(done, 20000);
        function done() {
          observer.disconnect();
          clearTimeout(giveUp);
          resolve();
        }
      }),
  );
}

/**
 * Starts watching the page's thread: a 10 ms timer that counts its firings and records its longest
 * gap, and the browser's record of long tasks (50 ms or more on the page's thread).
 */
async function watchThread() {
  await waitForQuietThread();
  return page.evaluate(() => {
    const watch = { start: performance.now(), last: performance.now(), firings: 0, gap: 0, task: 0 };
    watch.timer = setInterval(() => {
      const now = performance.now();
      watch.gap = Math.max(watch.gap, now - watch.last);
      watch.last = now;
      watch.firings++;
    }, 10);
    watch.observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) watch.task = Math.max(watch.task, entry.duration);
    });
    watch.observer.observe({ type: 'longtask' });
    window.threadWatch = watch;
  });
}

/**
 * Stops the watch and checks that the page kept answering: no task held its thread for 100 ms,
 * and the timer kept firing. The timer's longest gap also counts time the machine gave to other
 * processes (the test machine is shared), so it is reported rather than held to 100 ms.
 */
async function assertAnswering(t, what) {
  const watch = await page.evaluate(() => {
    const w = window.threadWatch;
    clearInterval(w.timer);
    w.observer.disconnect();
    return { elapsed: performance.now() - w.start, firings: w.firings, gap: w.gap, task: w.task };
  });
  t.diagnostic(
    `${what}: ${watch.elapsed.toFixed(0)} ms, longest task ${watch.task.toFixed(0)} ms, ` +
      `longest timer gap ${watch.gap.toFixed(0)} ms, ${String(watch.firings)} firings`,
  );
  assert.ok(watch.task < 100, `${what}: a task held the page's thread for ${watch.task.toFixed(0)} ms`);
  assert.ok(
    watch.firings >= watch.elapsed / 100,
    `${what}: the page's timer fired ${String(watch.firings)} times`,
  );
}

test('a slow import shows its progress, keeps the page answering, and cancel keeps the score', async (t) => {
  const cursor = await readout(page);
  const frets = async () => (await tabNumbers(page)).map((n) => n.text).join(' ');
  const drawn = await frets();
  await watchThread();
  await importFile('slow.mxl', lyingSizesMxl(SLOW_PADDING));
  const progress = page.getByTestId('import-progress');
  await progress.waitFor({ timeout: 5000 });
  assert.match(await progress.textContent(), /^Importing slow\.mxl/);
  await page.waitForTimeout(500);
  await page.getByRole('button', { name: 'Cancel import' }).click();
  await page.getByText('Import of slow.mxl cancelled.', { exact: true }).waitFor({ timeout: 5000 });
  await assertAnswering(t, 'cancelled import');
  assert.equal(await progress.count(), 0);
  assert.equal(await readout(page), cursor);
  // The progress line may move the score while it shows; the kit then draws it again.
  await page.getByTestId('score-container').scrollIntoViewIfNeeded();
  await waitForSteadyTab(page);
  assert.equal(await frets(), drawn);

  // The worker is started afresh after a cancel: the next import goes through.
  await watchThread();
  await importFile('slow-again.mxl', lyingSizesMxl(SLOW_PADDING));
  await page.getByText('Loaded slow-again.mxl', { exact: true }).waitFor({ timeout: 60000 });
  await assertAnswering(t, 'import');
  assert.match(await readout(page), /^Bar 1\/3 · Beat 1\//);
  assert.deepEqual(unexpectedErrors(editor.pageErrors), []);
});

test('files past the size limits are refused at once and the score stays', async () => {
  const cursor = await readout(page);
  await importFile('unpacks-big.mxl', lyingSizesMxl(64 * MB + 1024));
  await page
    .getByText('Could not import unpacks-big.mxl: it unpacks to more than 64 MB.', { exact: true })
    .waitFor({ timeout: 20000 });
  assert.equal(await readout(page), cursor);

  await importFile('huge.gp', Buffer.alloc(64 * MB + 1, 0x20));
  await page
    .getByText('Could not import huge.gp: the file is larger than 64 MB.', { exact: true })
    .waitFor({ timeout: 5000 });
  assert.equal(await readout(page), cursor);
  assert.equal(await page.getByTestId('import-progress').count(), 0);
  assert.match(await editorStatus(page), /^Could not import huge\.gp/);
});
