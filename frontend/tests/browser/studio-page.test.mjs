import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import {
  CONFIRMATIONS_MISSING,
  downloadsDuring,
  openStudioPage,
  pageStatus,
  startPreviewSession,
  takePreviewBytes,
} from './support.mjs';
import { manifestText } from '../fixtures/manifestText.mjs';

const session = await startPreviewSession();
await openStudioPage(session);

const recordButton = () => session.page.getByRole('button', { name: /^(Record Studio Take|Stop Capture)/ });
const fingerprintLine = () => session.page.getByText(/^Master SHA-256: /);
const status = () => pageStatus(session.page);
const exportButton = () => session.page.getByRole('button', { name: 'Export RO-Crate 1.2 Manifest (.json)' });

/** Records a browser take of about a second and a half; returns its fingerprint and preview bytes. */
async function recordTake() {
  const { page } = session;
  const previous = (await fingerprintLine().count()) > 0 ? await fingerprintLine().textContent() : null;
  await recordButton().click();
  await page.getByRole('button', { name: /^Stop Capture \(00:0[1-9]\)$/ }).waitFor({ timeout: 5000 });
  await page.waitForTimeout(300);
  await recordButton().click();
  await page.waitForFunction(
    (before) => {
      const line = [...document.querySelectorAll('p')].find((p) =>
        p.textContent?.startsWith('Master SHA-256: '),
      );
      return line && line.textContent !== before;
    },
    previous,
    { timeout: 10000 },
  );
  const sha256 = (await fingerprintLine().textContent()).slice('Master SHA-256: '.length);
  return { sha256, previewBytes: await takePreviewBytes(page) };
}

async function exportManifest() {
  const [download] = await Promise.all([session.page.waitForEvent('download'), exportButton().click()]);
  const path = await download.path();
  return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8'), bytes: readFileSync(path) };
}

test('the web preview shows no input select, five optional chips and the preview caption', async () => {
  const { page } = session;
  assert.equal(
    await page.getByText(/^Cantora · Desktop Studio/).textContent(),
    'Cantora · Desktop Studio (Web Preview)',
  );
  assert.equal(await page.getByRole('combobox', { name: 'Audio input' }).count(), 0);
  const chips = await page
    .getByText('Local CPU AI Pipeline (No GPU Required)')
    .locator('..')
    .getByRole('listitem')
    .allTextContents();
  assert.equal(chips.length, 5);
  assert.ok(
    chips.every((c) => c.endsWith(': Optional')),
    chips.join(),
  );
  assert.equal(await recordButton().textContent(), 'Record Studio Take');
});

test('export without both confirmations shows the validation message and downloads nothing', async () => {
  const { page } = session;
  const downloads = await downloadsDuring(page, async () => {
    await exportButton().click();
    await page.getByRole('checkbox', { name: /original author/ }).check();
    await exportButton().click();
  });
  assert.equal(await status().textContent(), CONFIRMATIONS_MISSING);
  assert.equal(downloads, 0);
  await page.getByRole('checkbox', { name: /original author/ }).uncheck();
});

test('a browser take plays back, is fingerprinted and is listed in the exported manifest', async () => {
  const { page } = session;
  const title = page.getByPlaceholder('Work title');
  await title.fill('  Field Take № 1 ');
  const take = await recordTake();
  assert.match(take.sha256, /^[0-9a-f]{64}$/);
  assert.ok(take.previewBytes.length > 0);
  assert.equal(createHash('sha256').update(take.previewBytes).digest('hex'), take.sha256);
  assert.equal(await page.locator('audio[controls]').count(), 1);
  assert.equal(await status().textContent(), '');

  await page.getByPlaceholder('Cultural origin (e.g. Georgian polyphonic tradition)').fill(' Svan ');
  await page.getByPlaceholder('Performance context (e.g. Solo acoustic session)').fill('Solo');
  await page.getByRole('combobox', { name: 'Archival License' }).selectOption({
    label: 'All Rights Reserved (Archival License)',
  });
  await page.getByRole('combobox', { name: 'Era Symbol & Narrative Context' }).selectOption('rosette-lute');
  await page.getByRole('checkbox', { name: /original author/ }).check();
  await page.getByRole('checkbox', { name: /I accept the/ }).check();

  const before = Date.now();
  const manifest = await exportManifest();
  assert.equal(manifest.name, 'ro-crate-metadata.json');
  assert.equal(await status().textContent(), 'Exported RO-Crate 1.2 archival provenance manifest.');
  const date = JSON.parse(manifest.text)['@graph'][1].datePublished;
  assert.match(date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.ok(Math.abs(Date.parse(date) - before) < 60_000);
  assert.equal(
    manifest.text,
    manifestText(`      "name": "Field Take № 1",
      "description": "Studio take, scores and provenance of the work “Field Take № 1”.",
      "datePublished": "${date}",
      "license": "https://cantora.app/en/legal",
      "legalDeclarationUrl": "https://cantora.app/en/legal",
      "culturalOrigin": "Svan",
      "performanceContext": "Solo",
      "recordingLocation": null,
      "symbolicContext": "rosette-lute",
      "walletAddress": null,
      "authorshipConfirmed": true,
      "zeroTimberAccepted": true,
      "hasPart": [
        {
          "@id": "-field-take-1-.webm",
          "@type": "File",
          "sha256": "${take.sha256}"
        }
      ]`),
  );
  // The fields on screen keep what was typed.
  assert.equal(await title.inputValue(), '  Field Take № 1 ');
});

test('a take recorded under an empty title is named session.webm', async () => {
  const { page } = session;
  await page.getByPlaceholder('Work title').fill('');
  const take = await recordTake();
  const manifest = await exportManifest();
  const root = JSON.parse(manifest.text)['@graph'][1];
  assert.equal(root.name, 'Cantora Studio Session');
  assert.deepEqual(root.hasPart, [{ '@id': 'session.webm', '@type': 'File', sha256: take.sha256 }]);
  assert.deepEqual(session.pageErrors, []);
});
