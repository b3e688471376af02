import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openStudioPage, startPreviewSession } from './support.mjs';

const session = await startPreviewSession();

test('the web preview shows the Studio page heading', async () => {
  await openStudioPage(session);
  assert.equal(await session.page.title(), 'Cantora Studio');
  assert.deepEqual(session.pageErrors, []);
});
