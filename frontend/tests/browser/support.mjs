// Shared set-up for the browser tests: serves the built front end (dist/) with Vite's preview server
// and drives Debian's Chromium through playwright-core. Run `npm run build` first.
import { mkdtempSync, rmSync } from 'node:fs';
import { after } from 'node:test';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { preview } from 'vite';
import { chromium } from 'playwright-core';
import { CHROMIUM_SWITCHES } from './chromiumSwitches.mjs';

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
    args: [...CHROMIUM_SWITCHES, ...extraArgs],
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

/**
 * Starts the preview server and a browser for the test file that calls it (at its top level), and
 * closes both after that file's tests. Returns the browser session with the page's `url`.
 */
export async function startPreviewSession(launchOptions) {
  const server = await startPreview();
  let session;
  try {
    session = await launchBrowser(launchOptions);
  } catch (error) {
    await server.close();
    throw error;
  }
  after(async () => {
    await session.close();
    await server.close();
  });
  return { ...session, url: server.url };
}

/** A fresh directory for one test file's files, removed after its tests. */
export function testDirectory(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/** Opens the Studio page and waits for its heading. */
export async function openStudioPage({ page, url }) {
  await page.goto(url);
  await page.getByRole('heading', { name: 'Cantora Studio', level: 1 }).waitFor();
}

export const CONFIRMATIONS_MISSING =
  'Please confirm authorship and accept the Zero-Timber & Legal Declaration (cantora.app/en/legal) first.';

/** How many downloads start while `action` runs and in the 300 ms after it. */
export async function downloadsDuring(page, action) {
  let downloads = 0;
  const count = () => (downloads += 1);
  page.on('download', count);
  try {
    await action();
    await page.waitForTimeout(300);
  } finally {
    page.off('download', count);
  }
  return downloads;
}

/** The page's Status line (the editor has one of its own); hidden while it holds no message. */
export function pageStatus(page) {
  return page.locator('section[aria-labelledby="provenance-heading"] [role="status"]');
}

/** The bytes of the take the preview player plays, read through its blob address in the page. */
export async function takePreviewBytes(page) {
  const bytes = await page.evaluate(async () => {
    const response = await fetch(document.querySelector('audio').src);
    return Array.from(new Uint8Array(await response.arrayBuffer()));
  });
  return Buffer.from(bytes);
}
