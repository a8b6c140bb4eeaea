// The view stays on the reader page and grants nothing: navigations elsewhere, new windows,
// permissions and downloads are refused by the running program.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { APP_HOST, cleanUp, launch, sandbox, windowsPath } from './harness.mjs';

afterEach(cleanUp);

test('only the application host may be navigated to; windows, permissions and downloads are refused', async () => {
  const box = await sandbox();
  const file = path.join(box.docs, 'a.md');
  writeFileSync(file, '# A\n');
  launch(box, [windowsPath(file)]);
  const runtime = await box.channel.connection(0);
  await runtime.pageReady(1);

  const navigations = [
    [`https://${APP_HOST}/reader.html?lang=ja#top`, false],
    [`HTTPS://${APP_HOST.toUpperCase()}/other.html`, false],
    ['https://d1.docs.quillory.invalid/a.md', true],
    [`https://${APP_HOST}.example/reader.html`, true],
    ['https://example.com/', true],
    ['file:///Z:/tmp/a.md', true],
    ['', true],
    // Once the reader page is shown, only its own script could ask for the blank page.
    ['about:blank', true],
  ];
  for (const [uri, cancelled] of navigations) assert.equal(await runtime.navigation(uri), cancelled, uri);

  const windowed = await runtime.command('new-window');
  assert.equal(runtime.calls('new-window', windowed)[0].handled, true);
  for (const kind of [1, 2, 3, 4]) {
    const asked = await runtime.command(`permission ${kind}`);
    assert.equal(runtime.calls('permission', asked)[0].state, 2, `permission kind ${kind} denied`);
  }
  const downloaded = await runtime.command('download');
  assert.equal(runtime.calls('download', downloaded)[0].cancel, true);
});
