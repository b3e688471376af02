// Shared set-up for the browser tests: serves the built front end (dist/) with Vite's preview server
// and drives Debian's Chromium through playwright-core. Run `npm run build` first.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { preview } from 'vite';
import { chromium } from 'playwright-core';

const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

/**
 * Starts the preview server on a free loopback port; returns { url, close }. `outDir` serves
 * another build than dist/ (a path relative to the front end, or absolute).
 */
export async function startPreview({ outDir } = {}) {
  const server = await preview({
    root: new URL('../..', import.meta.url).pathname,
    ...(outDir ? { build: { outDir } } : {}),
    preview: { host: '127.0.0.1', port: 0, strictPort: false, open: false },
    logLevel: 'error',
  });
  const address = server.httpServer.address();
  const url = `http://127.0.0.1:${address.port}/`;
  return { url, close: () => new Promise((resolve) => server.httpServer.close(() => resolve())) };
}

/**
 * Launches headless Chromium with a fake microphone and auto-granted capture permission.
 * Returns { browser, context, page, downloadsDir, close }.
 */
export async function launchBrowser({ viewport = { width: 1280, height: 860 }, extraArgs = [] } = {}) {
  const downloadsDir = mkdtempSync(join(tmpdir(), 'cantora-dl-'));
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      '--autoplay-policy=no-user-gesture-required',
      ...extraArgs,
    ],
    downloadsPath: downloadsDir,
  });
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  return {
    browser,
    context,
    page,
    downloadsDir,
    pageErrors: errors,
    close: async () => {
      await browser.close();
      rmSync(downloadsDir, { recursive: true, force: true });
    },
  };
}
