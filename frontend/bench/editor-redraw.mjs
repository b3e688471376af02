// Time from an edit (a Fretboard fret button) to the end of its redraw (the kit's
// postRenderFinished), on a 4-bar and a 200-bar score. Prints figures and asserts nothing.
//
//   cd frontend && npm run build && node bench/editor-redraw.mjs [rounds]         Chromium (web preview)
//   xvfb-run -a node bench/editor-redraw.mjs [rounds] --shell                     the real shell
//       (the shell from $CANTORA_BUILD_DIR, default build/test, built with CANTORA_TEST_HOOKS=ON)
import { startPreview, launchBrowser } from '../tests/browser/support.mjs';

const args = process.argv.slice(2);
const inShell = args.includes('--shell');
const rounds = Number(args.find((a) => /^\d+$/.test(a)) ?? 15);
const PITCHES = ['F4', 'F#4', 'G4', 'G#4', 'A4', 'A#4', 'B4', 'C5', 'C#5', 'D5', 'D#5', 'E5'];

function scoreTex(bars) {
  const bar = '0.6.8 0.3.8 0.2.8 0.1.8 2.4.8 0.3.8 0.2.8 0.1.8 |';
  return ['\\title "Bench"', '\\tempo 96', '\\ts 4 4', '.', ...Array.from({ length: bars }, () => bar)].join(
    '\n',
  );
}

// Page functions: each takes one argument object and resolves when the next render has finished.
function pageLoadScore({ name, text }) {
  return new Promise((resolve) => {
    const container = document.querySelector('[data-testid=score-container]');
    const before = container.dataset.renders;
    const observer = new MutationObserver(() => {
      if (container.dataset.renders !== before) {
        observer.disconnect();
        resolve(true);
      }
    });
    observer.observe(container, { attributes: true, attributeFilter: ['data-renders'] });
    const input = document.querySelector('[data-testid=score-import]');
    const files = new DataTransfer();
    files.items.add(new File([text], name, { type: 'text/plain' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

function pageTimeEdit({ title }) {
  return new Promise((resolve) => {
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
    document.querySelector(`[title="${title}"]`).click();
  });
}

function pagePrepare() {
  const box = document.querySelector('[data-testid=highlight-box]');
  if (!box) return false;
  const auto = [...document.querySelectorAll('label')].find((l) =>
    l.textContent.includes('Auto-advance beat'),
  );
  const checkbox = auto?.querySelector('input');
  if (checkbox?.checked) checkbox.click();
  document.querySelector('[data-testid=score-container]').scrollIntoView({ block: 'start' });
  return true;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(label, run) {
  for (const bars of [4, 200]) {
    await run(pageLoadScore, { name: `bench-${bars}.tex`, text: scoreTex(bars) });
    const times = [];
    for (let i = 0; i < rounds + 2; i++) {
      times.push(await run(pageTimeEdit, { title: `String 1 Fret ${1 + (i % 12)} (${PITCHES[i % 12]})` }));
    }
    const measured = times.slice(2); // the first edits also warm up the kit's caches
    console.log(
      `${label}, ${bars} bars: edit → postRenderFinished median ${median(measured).toFixed(1)} ms, ` +
        `min ${Math.min(...measured).toFixed(1)} ms, max ${Math.max(...measured).toFixed(1)} ms (${measured.length} edits)`,
    );
  }
}

if (inShell) {
  const { launchApp } = await import('../../tests/e2e/support.mjs');
  const app = await launchApp();
  try {
    await app.waitFor(pagePrepare, { what: 'the first template drawn' });
    await measure('WebKitGTK shell', (fn, arg) => app.executeAsync(fn, arg));
  } finally {
    await app.dispose();
  }
} else {
  const server = await startPreview();
  const session = await launchBrowser({ viewport: { width: 1280, height: 2400 } });
  try {
    await session.page.goto(server.url);
    await session.page.waitForFunction(pagePrepare, undefined, { timeout: 30_000 });
    await measure('Chromium', (fn, arg) => session.page.evaluate(fn, arg));
  } finally {
    await session.close();
    await server.close();
  }
}
