// The notation editor on a page without Web Audio (the desktop shell turns it off when the sound
// server has no output device): the score draws and takes edits, and play requests are answered
// in the status line instead of starting a player that cannot sound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startPreviewSession } from './support.mjs';

const session = await startPreviewSession({ viewport: { width: 1280, height: 2400 } });
await session.context.addInitScript(() => {
  for (const name of [
    'AudioContext',
    'webkitAudioContext',
    'OfflineAudioContext',
    'AudioWorkletNode',
    'ScriptProcessorNode',
  ])
    delete window[name];
});

const UNAVAILABLE = 'Playback unavailable: no audio output device.';

test('without Web Audio the editor draws, edits and says playback is unavailable', async () => {
  const { page } = session;
  await page.goto(session.url);
  await page.getByTestId('highlight-box').waitFor({ timeout: 30_000 });
  const status = page.getByTestId('editor-status');
  const button = (name) => page.getByRole('button', { name, exact: true });
  assert.match(await status.textContent(), /^Loaded "Heritage Fingerstyle Etude"/);

  await button('Play Score').click();
  assert.equal(await status.textContent(), UNAVAILABLE);
  assert.equal(await button('Pause').count(), 0);

  // Edits still draw: an appended bar starts a second staff system below the first.
  const firstSystem = await page.getByTestId('highlight-box').boundingBox();
  await button('+ Bar').click();
  await page.waitForFunction((y) => {
    const box = document.querySelector('[data-testid=highlight-box]')?.getBoundingClientRect();
    return box !== undefined && box.y > y + 100;
  }, firstSystem.y);

  // The play key answers the same way (the edit above replaced the status).
  // A click on the cursor's beat sounds nothing and gives the editor the keyboard.
  const box = await page.getByTestId('highlight-box').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Escape');
  await page.keyboard.press(' ');
  await page.waitForFunction(
    (text) => document.querySelector('[data-testid=editor-status]').textContent === text,
    UNAVAILABLE,
  );
  assert.deepEqual(session.pageErrors, []);
});
