// The notation editor in the real shell: a click on the drawn score opens the Fret popover, a typed
// digit rewrites the tab, and "Download .gp" saves the score into the download folder.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { createWork, launchApp, repoRoot, sleep } from './support.mjs';

const alphaTab = await import(
  pathToFileURL(path.join(repoRoot, 'frontend/node_modules/@coderline/alphatab/dist/alphaTab.mjs')).href
);

let app;
before(async () => {
  app = await launchApp();
  await app.waitFor(() => document.querySelector('[data-testid=highlight-box]') !== null, {
    what: 'the first template drawn',
  });
  // The page opens its work at start and lists it above the score: points on the score are read
  // once the page has stopped moving.
  await createWork(app);
  await app.waitFor(() => document.querySelector('[aria-label="Works list"] li') !== null, {
    what: 'the open work listed',
  });
  await sleep(1500);
});
after(async () => {
  await app?.dispose();
});

/**
 * Viewport centre of the lowest tab number in the first beat column, after scrolling the score into
 * view (the kit draws parts of the score only once they are visible); null until it is drawn and has
 * stayed put since the previous call: the kit fills the drawing in a piece at a time, so a point
 * read mid-way may not be where the note ends up.
 */
function firstBeatLowestNote() {
  const container = document.querySelector('[data-testid=score-container]');
  container.scrollIntoView({ block: 'center' });
  const previous = window.__lastFirstBeatProbe;
  window.__lastFirstBeatProbe = null;
  const numbers = [...container.querySelectorAll('text')]
    .filter((t) => /^\d+$/.test(t.textContent))
    .map((t) => t.getBoundingClientRect());
  if (numbers.length === 0) return null;
  const left = Math.min(...numbers.map((b) => b.x));
  const column = numbers.filter((b) => b.x - left < 4).sort((a, b) => b.y - a.y);
  const probe = JSON.stringify({
    x: column[0].x + column[0].width / 2,
    y: column[0].y + column[0].height / 2,
    texts: numbers.length,
    renders: container.dataset.renders,
    scrollY: window.scrollY,
  });
  window.__lastFirstBeatProbe = probe;
  return probe === previous ? JSON.parse(probe) : null;
}

test('a click on the drawn score opens the Fret popover and a typed digit changes the tab', async () => {
  const point = await app.waitFor(firstBeatLowestNote, { what: 'the tablature drawn' });
  await app.clickAt(point.x, point.y);
  const head = () => document.querySelector('[data-testid=fret-popover-head]')?.textContent ?? null;
  assert.equal(await app.waitFor(head, { what: 'the Fret popover' }), 'Bar 1 · Beat 1 · Str 6 (Fret 0)');

  await app.pressKeys('3');
  await app.waitFor(
    () => document.querySelector('[data-testid=fret-popover-head]')?.textContent.endsWith('(Fret 3)'),
    {
      what: 'the popover to show fret 3',
    },
  );
  // The redrawn tablature shows the new fret where the open string was.
  const lowestInFirstColumn = () => {
    const numbers = [...document.querySelectorAll('[data-testid=score-container] text')]
      .filter((t) => /^\d+$/.test(t.textContent))
      .map((t) => ({ text: t.textContent, box: t.getBoundingClientRect() }));
    const left = Math.min(...numbers.map((n) => n.box.x));
    const column = numbers.filter((n) => n.box.x - left < 4).sort((a, b) => b.box.y - a.box.y);
    return column[0]?.text === '3' ? column.length : null;
  };
  assert.equal(await app.waitFor(lowestInFirstColumn, { what: 'the tab number 3 in the first beat' }), 1);
  // Neither the click, the key nor the redraw moved the page under the pointer.
  assert.equal(await app.execute(() => window.scrollY), point.scrollY);
  await app.screenshot('editor-input-fret');
});

test('"Download .gp" saves the edited score into the download folder', async () => {
  await app.click(await app.findByText('Download .gp', 'button'));
  const folder = path.join(app.home, 'Downloads');
  const file = path.join(folder, 'untitled-heritage-session.gp');
  let bytes = null;
  for (const deadline = Date.now() + 15000; Date.now() < deadline && !bytes; await sleep(100)) {
    const names = await readdir(folder).catch(() => []);
    if (names.includes('untitled-heritage-session.gp')) {
      const content = await readFile(file);
      if (content.length > 0) bytes = new Uint8Array(content);
    }
  }
  assert.ok(bytes, `no untitled-heritage-session.gp in ${folder}`);
  const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(bytes, new alphaTab.Settings());
  assert.equal(score.title, 'Heritage Fingerstyle Etude');
  assert.equal(score.tracks[0].staves[0].bars[0].voices[0].beats[0].getNoteOnString(1)?.fret, 3);
});
