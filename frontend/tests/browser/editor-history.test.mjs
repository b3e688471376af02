// Undo and redo, bar checks and the recovery of unsaved work, in Chromium against the built page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startEditorSession,
  readout,
  tabColumns,
  tabNumbers,
  unexpectedErrors,
  waitForSteadyTab,
} from './editor-input-support.mjs';

const editor = await startEditorSession();
const { page } = editor;

const button = (name) => page.getByRole('button', { name, exact: true });
const texts = async () => (await tabNumbers(page)).map((n) => n.text).join(' ');

/**
 * Waits until the drawn tablature reads `expected` (a redraw follows each change). The kit draws
 * only what is in view, and a click on a button above the score may scroll it partly out.
 */
async function waitForTexts(expected) {
  await editor.container.scrollIntoViewIfNeeded();
  for (let i = 0; i < 60; i++) {
    if ((await texts()) === expected) return;
    await page.waitForTimeout(100);
  }
  assert.equal(await texts(), expected);
}

/** Column `i` of the drawn tablature as its numbers, top to bottom. */
async function column(i) {
  return (await tabColumns(page))[i].map((n) => n.text);
}

/** Puts the keyboard focus into the editor with the cursor on bar 1, beat 1, string 6. */
async function focusLowestString() {
  const [first] = await tabColumns(page);
  await editor.container.click({ position: { x: first.at(-1).x, y: first.at(-1).y } });
  await page.keyboard.press('Escape');
}

test('Ctrl+Z takes back a typed fret and puts the cursor back; Ctrl+Shift+Z and Ctrl+Y redo', async () => {
  assert.equal(await button('Undo').isDisabled(), true);
  assert.equal(await button('Redo').isDisabled(), true);
  await focusLowestString();
  const original = await texts();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('5');
  await page.keyboard.press('ArrowRight');
  await waitForSteadyTab(page);
  assert.deepEqual(await column(2), ['0', '5']);
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Fret 5 on string 6');
  assert.equal(await readout(page), 'Bar 1/4 · Beat 4/8 · String 6 (E2)');

  await page.keyboard.press('Control+z');
  await waitForTexts(original);
  assert.equal(await readout(page), 'Bar 1/4 · Beat 3/8 · String 6 (E2)');
  assert.equal(await button('Undo').isDisabled(), true);
  assert.equal(await button('Redo').getAttribute('title'), 'Redo Fret 5 on string 6');

  await page.keyboard.press('Control+Shift+Z');
  await waitForSteadyTab(page);
  assert.deepEqual(await column(2), ['0', '5']);
  await page.keyboard.press('Control+z');
  await waitForTexts(original);
  await page.keyboard.press('Control+y');
  await waitForSteadyTab(page);
  assert.deepEqual(await column(2), ['0', '5']);
  assert.deepEqual(unexpectedErrors(editor.pageErrors), []);
});

test('two digits typed on one note are one step', async () => {
  await focusLowestString();
  const original = await texts();
  await page.keyboard.type('12');
  await waitForSteadyTab(page);
  assert.equal((await column(0)).at(-1), '12');
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Fret 12 on string 6');
  await button('Undo').click();
  await waitForTexts(original);
  assert.equal(await button('Undo').isDisabled(), true);
});

test('keys typed in the BPM field stay the field’s own', async () => {
  const bpm = page.getByRole('spinbutton').first();
  await bpm.fill('120');
  await bpm.press('Tab');
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Tempo 120');
  await bpm.focus();
  await bpm.press('Control+z');
  await page.waitForTimeout(300);
  // The field's own undo acted on its text; the score's history undid nothing.
  assert.equal(await button('Redo').isDisabled(), true);
  await button('Undo').click();
  assert.equal(await bpm.inputValue(), '96');
});

test('undoing a template click brings the edited score back, and redo the template again', async () => {
  await focusLowestString();
  await page.keyboard.press('7');
  await waitForSteadyTab(page);
  const edited = await texts();
  assert.ok(edited.includes('7'));
  // An edited score is replaced only when the performer says so.
  await button('Blank 4-Bar Tab').click();
  const ask = page.getByRole('alertdialog', { name: 'Replace the score' });
  assert.equal(
    await ask.textContent(),
    'Replace the score with the template "Blank 4-Bar Tab"?Replace ScoreKeep Score',
  );
  await button('Keep Score').click();
  await ask.waitFor({ state: 'detached' });
  await waitForTexts(edited);
  await button('Blank 4-Bar Tab').click();
  await button('Replace Score').click();
  await page.getByText(/^Loaded "New Guitar Tab"/).waitFor();
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Template: Blank 4-Bar Tab');
  await button('Undo').click();
  await waitForTexts(edited);
  assert.equal(await readout(page), 'Bar 1/4 · Beat 1/8 · String 6 (E2)');
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Fret 7 on string 6');
  await button('Redo').click();
  await page.getByText(/^Redid Template: Blank 4-Bar Tab/).waitFor();
  await waitForTexts('');
});

test('bar checks mark a short and an over-full bar, and the marks follow undo', async () => {
  const marks = page.getByTestId('bar-mark');
  const check = page.getByTestId('bar-check');
  assert.equal(await marks.count(), 0);
  await focusLowestString();
  await button('- Beat').click();
  await marks.first().waitFor();
  assert.equal(await marks.first().getAttribute('data-fill'), 'short');
  assert.equal(await check.textContent(), 'Bar 1: 3½ of 4 beats');
  await page.keyboard.press('Control+z');
  await marks.first().waitFor({ state: 'detached' });
  assert.equal(await check.count(), 0);

  await button('1/1').click();
  await marks.first().waitFor();
  assert.equal(await marks.first().getAttribute('data-fill'), 'over');
  assert.equal(await marks.first().getAttribute('title'), 'Bar 1: 7½ of 4 beats — over-full');
  assert.equal(await check.textContent(), 'Bar 1: 7½ of 4 beats — over-full');
  // The mark lies over bar 1's drawn box, which holds the cursor's box.
  const [mark, cursorBox] = await Promise.all([
    marks.first().boundingBox(),
    page.getByTestId('highlight-box').boundingBox(),
  ]);
  assert.ok(
    mark.x <= cursorBox.x && mark.x + mark.width >= cursorBox.x + cursorBox.width - 1,
    JSON.stringify({ mark, cursorBox }),
  );
  await button('Undo').click();
  await marks.first().waitFor({ state: 'detached' });
  await button('Redo').click();
  await marks.first().waitFor();
});

test('Insert Bar and Delete Bar add and remove bars at the cursor, each undoable', async () => {
  await focusLowestString();
  const original = await texts();
  await page.keyboard.press('ArrowRight');
  await button('Insert Bar').click();
  await page.getByText(/^Bar 1\/5 · Beat 1\/4/).waitFor();
  await button('Delete Bar').click();
  await page.getByText(/^Bar 1\/4 · Beat 1\/8/).waitFor();
  await waitForTexts(original);
  await button('Delete Bar').click();
  await page.getByText(/^Bar 1\/3 · Beat 1\/8/).waitFor();
  await button('Undo').click();
  await waitForTexts(original);
  assert.equal(await button('Undo').getAttribute('title'), 'Undo Delete Bar');
});
