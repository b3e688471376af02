// Work left in the real shell: the open work's folder (and the page's crash journal) outlive the
// window. Edit the score and fill the form, close the window as a window manager does, start again:
// the work opens as it was left, with nothing to restore.
//
// WebDriver sessions keep no browsing data, so both starts run the application directly; input goes
// through the X server, and a test-build page script reports what the page shows on standard output.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { appBinary, buildDir, runDirect, sleep, tempDir, xdotool } from './support.mjs';

const wmClose = path.join(buildDir, 'shell/cantora_wm_close');
const MARK = 'CANTORA-E2E ';

// Reports the page every 300 ms as one JSON line: the offer, the form's title, the readout, the drawn
// frets, the Undo tooltip, the count of finished autosaves and where the next thing to click is (it
// scrolls that into view first): Restore while offered, else a fret of the lowest string until a 7 is
// written, then the Work title field.
const PAGE_SCRIPT = `(() => {
  const q = (s) => document.querySelector(s);
  const frets = () => [...document.querySelectorAll('[data-testid=score-container] text')]
    .filter((t) => /^\\d+$/.test(t.textContent)).map((t) => t.textContent);
  const centre = (el) => {
    if (!el) return null;
    let b = el.getBoundingClientRect();
    if (b.top < 0 || b.bottom > innerHeight) { el.scrollIntoView({ block: 'center' }); b = el.getBoundingClientRect(); }
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  };
  const lowestFirstFret = () => {
    const c = q('[data-testid=score-container]');
    if (!c) return null;
    const texts = [...c.querySelectorAll('text')].filter((t) => /^\\d+$/.test(t.textContent));
    if (texts.length === 0) { c.scrollIntoView({ block: 'center' }); return null; }
    const boxes = texts.map((t) => t.getBoundingClientRect());
    const left = Math.min(...boxes.map((b) => b.left));
    const column = boxes.filter((b) => b.left - left < 4);
    return column.reduce((low, b) => (b.top > low.top ? b : low));
  };
  let inputAt = -1;
  document.addEventListener('input', () => { inputAt = performance.now(); }, true);
  setInterval(() => {
    const offer = q('[role=alertdialog]');
    const title = q('input[aria-label="Work title"]');
    const drawn = frets();
    const undo = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Undo');
    let target = null;
    if (offer) target = centre([...offer.querySelectorAll('button')].find((b) => b.textContent === 'Restore'));
    else if (q('[data-testid=highlight-box]') && !(undo && undo.title.startsWith('Undo Fret 7'))) {
      const b = lowestFirstFret();
      if (b && b.top >= 0 && b.bottom <= innerHeight) target = { x: b.left + b.width / 2, y: b.top + b.height / 2 };
      else if (b) q('[data-testid=score-container]').scrollIntoView({ block: 'center' });
    } else target = centre(title);
    console.log(${JSON.stringify(MARK)} + JSON.stringify({
      offer: offer ? offer.querySelector('p').textContent : null,
      title: title ? title.value : null,
      readout: q('[data-testid=cursor-readout]')?.textContent ?? null,
      frets: drawn.join(' '),
      undo: undo ? undo.title : null,
      saves: performance.getEntriesByName('autosaved').length,
      savedAt: performance.getEntriesByName('autosaved').at(-1)?.startTime ?? -1,
      inputAt,
      target,
    }));
  }, 300);
})();`;

/** The application started directly with its data under `dir` and the reporting page script. */
function start(dir) {
  const run = runDirect(appBinary, {
    env: {
      ...process.env,
      HOME: dir,
      XDG_DATA_HOME: path.join(dir, 'data'),
      XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      CANTORA_TEST_PAGE_SCRIPT: PAGE_SCRIPT,
    },
    cwd: dir,
  });
  const reports = () =>
    run
      .errorOutput()
      .split('\n')
      .filter((line) => line.includes(MARK))
      .map((line) => JSON.parse(line.slice(line.indexOf(MARK) + MARK.length)));
  /** Waits for a report that satisfies `wanted`; answers it. */
  const until = async (wanted, what, timeoutMs = 40000) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = reports().filter(wanted).at(-1);
      if (found) return found;
      if (Date.now() > deadline)
        throw new Error(`timed out waiting for ${what}; last report: ${JSON.stringify(reports().at(-1))}`);
      await sleep(200);
    }
  };
  return { run, reports, until };
}

async function windowOf(pid) {
  for (let i = 0; i < 150; i++) {
    const ids = (await xdotool('search', '--onlyvisible', '--pid', String(pid)).catch(() => ''))
      .split('\n')
      .filter(Boolean);
    if (ids.length > 0) return ids.at(-1);
    await sleep(200);
  }
  throw new Error('no window');
}

async function clickAt(window, point) {
  const geometry = await xdotool('getwindowgeometry', '--shell', window);
  const value = (name) => Number(geometry.match(new RegExp(`^${name}=(-?\\d+)`, 'm'))[1]);
  await xdotool('windowfocus', '--sync', window);
  await xdotool(
    'mousemove',
    '--sync',
    String(Math.round(value('X') + point.x)),
    String(Math.round(value('Y') + point.y)),
  );
  await xdotool('click', '1');
}

async function keys(window, ...strokes) {
  await xdotool('windowfocus', '--sync', window);
  for (const stroke of strokes) await xdotool('key', stroke);
}

function closeAsWindowManager(window) {
  return new Promise((resolve, reject) => {
    const child = spawn(wmClose, [window], { stdio: 'inherit' });
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`cantora_wm_close: ${code}`))));
  });
}

test('work left in a closed window opens at the next start as it was left: score, form and cursor', async () => {
  const dir = await tempDir();
  const started = [];
  try {
    // First start: write a 7 on the lowest string of the first beat and name the work.
    const first = start(dir);
    started.push(first);
    const window1 = await windowOf(first.run.child.pid);
    const fresh = await first.until((r) => r.target && r.frets !== '' && r.offer === null, 'the drawn score');
    assert.equal(fresh.undo, 'Nothing to undo');
    // The page opens its work beside the score at start; aim once the page has stopped moving.
    await sleep(2500);
    // A click that lands while the kit is still laying out the score may miss; aim again then.
    let titled = null;
    for (let attempt = 0; attempt < 3 && !titled; attempt++) {
      const aim = await first.until((r) => r.target, 'a fret to click');
      await clickAt(window1, aim.target);
      await keys(window1, 'Escape', '7');
      titled = await first
        .until((r) => r.undo === 'Undo Fret 7 on string 6' && r.target, 'the 7 written', 5000)
        .catch(() => null);
    }
    assert.ok(titled, 'the 7 was written');
    // The 7 replaces the first beat's 0 on the lowest string, the first number drawn.
    const editedFrets = ['7', ...fresh.frets.split(' ').slice(1)].join(' ');
    await clickAt(window1, titled.target);
    await keys(window1, 'ctrl+a');
    await xdotool('type', '--delay', '30', 'Song of the Pass');
    const typed = await first.until((r) => r.title === 'Song of the Pass', 'the title typed');
    // Closed at once, before the two seconds after which a change is saved anyway.
    await closeAsWindowManager(window1);
    const ended = await first.run.exit;
    assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null });

    // Second start: closing the window let the page write its last change, so the work opens as its
    // folder holds it, and the journal has nothing to offer.
    const second = start(dir);
    started.push(second);
    const window2 = await windowOf(second.run.child.pid);
    const asLeft = (r) => r.offer === null && r.title === 'Song of the Pass' && r.frets === editedFrets;
    const reopened = await second.until(asLeft, 'the work as it was left');
    await sleep(1500);
    assert.deepEqual(
      second.reports().filter((r) => r.offer !== null),
      [],
    );
    assert.equal(reopened.readout, typed.readout);

    await closeAsWindowManager(window2);
    assert.equal((await second.run.exit).code, 0);
  } finally {
    // A failed check must not leave a window running: the test process would wait for it for ever.
    for (const app of started) if (app.run.child.exitCode === null) app.run.child.kill('SIGKILL');
    await rm(dir, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
  }
});
