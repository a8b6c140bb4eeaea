// The window keeps the reader's smallest size: made smaller by the user or the window manager, it
// is given that size back.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, attachBrowser, targets, cleanUp, until, APP_HOST } from './harness.mjs';

afterEach(cleanUp);

test('a window made smaller than 640 x 480 gets that size back', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'a.md'), '# A\n');
  const { port } = await openReader(box, ['a.md']);
  const browser = await attachBrowser(port);
  const target = (await targets(port)).find((entry) => entry.type === 'page' && entry.url.includes(APP_HOST));
  const { windowId } = await browser.send('Browser.getWindowForTarget', { targetId: target.id });
  await browser.send('Browser.setWindowBounds', { windowId, bounds: { width: 300, height: 200 } });
  const bounds = await until(async () => {
    const { bounds: now } = await browser.send('Browser.getWindowBounds', { windowId });
    return now.width >= 640 && now.height >= 480 ? now : null;
  }, 10_000, 'the window to get its smallest size back');
  assert.deepEqual([bounds.width, bounds.height], [640, 480]);
});
