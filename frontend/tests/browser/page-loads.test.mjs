import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPreview, launchBrowser } from './support.mjs';

let server;
let session;
before(async () => {
  server = await startPreview();
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
  await server?.close();
});

test('the web preview shows the Studio page heading', async () => {
  await session.page.goto(server.url);
  await session.page.getByRole('heading', { name: 'Cantora Studio', level: 1 }).waitFor();
  assert.equal(await session.page.title(), 'Cantora Studio');
  assert.deepEqual(session.pageErrors, []);
});
