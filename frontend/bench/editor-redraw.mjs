// Time from an edit (a Fretboard fret button) to the end of its redraw (the kit's
// postRenderFinished), on a 4-bar and a 200-bar score. Prints figures and asserts nothing.
//
//   cd frontend && npm run build && node bench/editor-redraw.mjs [rounds]         Chromium (web preview)
//   xvfb-run -a node bench/editor-redraw.mjs [rounds] --shell                     the real shell
//       (the shell from $CANTORA_BUILD_DIR, default build/test, built with CANTORA_TEST_HOOKS=ON)
import { startPreview, launchBrowser } from '../tests/browser/support.mjs';
import { fretTitle, pagePrepare, pageTimed, scoreTex, spread } from './editorBench.mjs';

const args = process.argv.slice(2);
const inShell = args.includes('--shell');
const rounds = Number(args.find((a) => /^\d+$/.test(a)) ?? 15);

async function measure(label, run) {
  for (const bars of [4, 200]) {
    await run(pageTimed, { file: { name: `bench-${bars}.tex`, text: scoreTex(bars) } });
    const times = [];
    for (let i = 0; i < rounds + 2; i++) {
      times.push(await run(pageTimed, { act: fretTitle(i) }));
    }
    const measured = times.slice(2); // the first edits also warm up the kit's caches
    console.log(
      `${label}, ${bars} bars: edit → postRenderFinished ${spread(measured)} (${measured.length} edits)`,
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
