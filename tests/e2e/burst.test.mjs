// A page that sends a thousand setting commands at once: the reader keeps answering, a later
// launch still hands its file over, and the last value reaches the settings file even when the
// process is asked to end right after it.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, launch, openReader, cleanUp, exitWithin, until, pageTitle, TITLE_SUFFIX } from './harness.mjs';

afterEach(cleanUp);

const COMMANDS = ['zoom|in', 'theme|dark', 'zoom|out', 'theme|light', 'width|wide'];
const BURST = 1000;

test('a burst of setting commands holds up neither a later launch nor the last value', async (t) => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'first.md'), '# First\n');
  writeFileSync(path.join(box.docs, 'second.md'), '# Second\n');
  const file = path.join(box.config, 'Quillory/settings.json');
  const { child, port, page } = await openReader(box, ['first.md']);
  await page.recordMessages();

  await page.evaluate(`(() => {
    const commands = ${JSON.stringify(COMMANDS)};
    for (let i = 0; i < ${BURST}; ++i) chrome.webview.postMessage(commands[i % commands.length]);
  })()`);
  const started = Date.now();
  const second = launch(['second.md'], { env: box.env, cwd: box.docs });
  assert.equal((await exitWithin(second, 15_000)).code, 0, second.stderrText);
  const handOff = Date.now() - started;
  await until(async () => (await pageTitle(port)) === `second.md${TITLE_SUFFIX}`, 15_000, 'the primary to show second.md');

  const zooms = () => page.messages().then((messages) => messages.filter((message) => message.type === 'zoom'));
  const burstZooms = (BURST / COMMANDS.length) * 2;
  await until(async () => (await zooms()).length >= burstZooms, 30_000, 'every zoom of the burst to be answered');
  const burstTime = Date.now() - started;
  t.diagnostic(`hand-off during the burst: ${handOff} ms; burst answered: ${burstTime} ms`);

  // The last change and, at once, the request to end: the save that waits is not lost.
  await page.post('zoom|in');
  await page.post('zoom|in');
  await until(async () => (await zooms()).at(-1)?.percent === 125 && (await zooms()).length === burstZooms + 2,
    15_000, 'the last zoom to be answered');
  child.kill('SIGTERM');
  assert.deepEqual(await exitWithin(child, 15_000), { code: 0, signal: null });
  const saved = JSON.parse(readFileSync(file, 'utf8'));
  assert.deepEqual({ Theme: saved.Theme, ZoomPercent: saved.ZoomPercent, TextWidth: saved.TextWidth },
    { Theme: 'light', ZoomPercent: 125, TextWidth: 'wide' });
});
