// Autosave and the recovery offer after a reload, in Chromium against the built page: the page's
// storage persists across reloads within one browser profile, as the shell's does across runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startPreviewSession } from './support.mjs';
import {
  openEditor,
  readout,
  tabNumbers,
  unexpectedErrors,
  waitForSteadyTab,
} from './editor-input-support.mjs';

const session = await startPreviewSession();
const { page } = session;

const button = (name) => page.getByRole('button', { name, exact: true });
const offer = () => page.getByRole('alertdialog', { name: 'Unsaved work' });
const texts = async () => (await tabNumbers(page)).map((n) => n.text).join(' ');
const field = (name) => page.getByRole('textbox', { name });

/** Waits until a save that began after `since` (page time) has been written. */
function waitForSaveAfter(since) {
  return page.waitForFunction(
    (t) => {
      const start = performance.getEntriesByName('autosave-start').find((mark) => mark.startTime > t);
      return (
        !!start && performance.getEntriesByName('autosaved').some((mark) => mark.startTime >= start.startTime)
      );
    },
    since,
    { timeout: 10000 },
  );
}

/** The form, profile and cursor as the page shows them. */
async function pageWork() {
  return {
    title: await field('Work title').inputValue(),
    origin: await field('Cultural origin (e.g. Georgian polyphonic tradition)').inputValue(),
    licence: await page.getByRole('combobox', { name: 'Archival License' }).inputValue(),
    authorship: await page.getByRole('checkbox').first().isChecked(),
    profile: await page.locator('button[aria-pressed=true]').allTextContents(),
    readout: await readout(page),
  };
}

test('work saved while editing is offered after a reload, and Restore brings back score, cursor, view and form', async () => {
  const container = await openEditor(page, session.url);
  assert.equal(await offer().count(), 0);
  const [first] = (await tabNumbers(page)).sort((a, b) => b.y - a.y);
  await container.click({ position: { x: first.x, y: first.y } });
  await page.keyboard.press('Escape');
  await page.keyboard.press('7');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowUp');
  await button('Tab Only').click();
  await field('Work title').fill('Song of the Pass');
  await field('Cultural origin (e.g. Georgian polyphonic tradition)').fill('Svan round dance');
  await page.getByRole('combobox', { name: 'Archival License' }).selectOption({ index: 1 });
  await page.getByRole('checkbox').first().check();
  const lastChange = await page.evaluate(() => performance.now());
  await container.scrollIntoViewIfNeeded();
  await waitForSteadyTab(page);
  const edited = { texts: await texts(), ...(await pageWork()) };
  assert.ok(edited.texts.startsWith('7'), edited.texts);
  // The last change (the checkbox) is saved within about two seconds.
  await waitForSaveAfter(lastChange);

  await page.reload();
  await offer().waitFor();
  assert.match(
    await offer().textContent(),
    /^Restore unsaved work from \d{4}-\d\d-\d\d \d\d:\d\d\?RestoreDiscard$/,
  );
  // The page starts as always until the performer answers.
  assert.equal(await field('Work title').inputValue(), 'Untitled Heritage Session');
  await page.getByTestId('highlight-box').waitFor();
  await button('Restore').click();
  await offer().waitFor({ state: 'detached' });
  await page.getByTestId('score-container').scrollIntoViewIfNeeded();
  await page.waitForFunction((want) => {
    const t = [...document.querySelectorAll('[data-testid=score-container] text')]
      .filter((n) => /^\d+$/.test(n.textContent ?? ''))
      .map((n) => n.textContent);
    return t[0] === want;
  }, '7');
  await waitForSteadyTab(page);
  assert.deepEqual({ texts: await texts(), ...(await pageWork()) }, edited);
  // Restoring is a step of its own: undo shows the page's start score again.
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Restore unsaved work');
  assert.deepEqual(unexpectedErrors(session.pageErrors), []);
});

test('Discard forgets the saved work: the next start offers nothing', async () => {
  await page.goto(session.url);
  await offer().waitFor();
  await button('Discard').click();
  await offer().waitFor({ state: 'detached' });
  await page.getByTestId('highlight-box').waitFor();
  // Untouched, the page's start is not saved work either.
  await page.waitForTimeout(2500);
  await page.reload();
  await page.getByTestId('highlight-box').waitFor();
  await page.waitForTimeout(1000);
  assert.equal(await offer().count(), 0);
});
