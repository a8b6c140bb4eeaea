// The page's settings commands reach the registry and come back at the next start.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { APP_HOST, PATIENCE, cleanUp, exitWithin, launch, readSettings, resetSettings, sandbox, windowsPath } from './harness.mjs';

before(resetSettings);
afterEach(cleanUp);
after(resetSettings);

test('zoom, theme, width and language are written to the registry and read by the next start', async () => {
  const box = await sandbox();
  const file = path.join(box.docs, 'a.md');
  writeFileSync(file, '# A\n');
  const first = launch(box, [windowsPath(file)]);
  const runtime = await box.channel.connection(0);
  await runtime.pageReady(1);

  const zoomed = await runtime.say('zoom|in');
  assert.equal((await runtime.nextPost('zoom', zoomed)).text, '{"type":"zoom","percent":110}');
  const themed = await runtime.say('theme|Dusk');
  // The view's background follows the theme at once.
  const { report: background } = await runtime.next((r) => r.call === 'background', 'the new background', themed);
  assert.equal(background.a, 255);
  await runtime.say('width|wide');
  await runtime.say('language|JA');
  // A run of saves reaches the registry as one, a moment after the first.
  const expected = {
    Theme: { type: 'REG_SZ', data: 'dusk' },
    ZoomPercent: { type: 'REG_DWORD', data: '0x6e' },
    TextWidth: { type: 'REG_SZ', data: 'wide' },
    Language: { type: 'REG_SZ', data: 'ja' },
  };
  let saved = {};
  for (const deadline = Date.now() + PATIENCE; Date.now() < deadline;) {
    saved = await readSettings();
    if (Object.keys(saved).length === Object.keys(expected).length) break;
  }
  assert.deepEqual(saved, expected);
  await runtime.window('close');
  assert.equal((await exitWithin(first)).code, 0);

  const second = launch(box, [windowsPath(file)]);
  const again = await box.channel.connection(1);
  const { report: navigation } = await again.next((r) => r.call === 'navigate', 'the reader page');
  assert.equal(navigation.uri, `https://${APP_HOST}/reader.html?lang=ja`);
  const from = await again.pageReady(1);
  const host = await again.nextPost('host', from);
  assert.deepEqual([host.zoom, host.width, host.language], [110, 'wide', 'ja']);
  const document = await again.nextPost('document', from);
  assert.equal(document.theme, 'dusk');
  // The start-up background is the theme's, as the first start's was for the default theme.
  const { report: environment } = await again.next((r) => r.call === 'environment', 'the environment');
  const colour = again.calls('background')[0];
  const hex = (value) => value.toString(16).padStart(2, '0').toUpperCase();
  assert.equal(environment.background, `FF${hex(colour.r)}${hex(colour.g)}${hex(colour.b)}`);
  assert.notEqual(environment.background, 'FFFAF9F7');
  await again.window('close');
  assert.equal((await exitWithin(second)).code, 0);
});
