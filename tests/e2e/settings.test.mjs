// Theme, zoom, text width and language chosen in the page are written to the settings file (a
// burst of changes in one save, moments later) and are what the next start shows. A settings file
// that is somebody else's file is never written over.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, cleanUp, exitWithin, until } from './harness.mjs';

afterEach(cleanUp);

const SHOWN_SETTINGS = `(() => {
  const root = document.documentElement;
  return {
    theme: root.dataset.themeSetting,
    width: root.dataset.width,
    zoom: root.style.getPropertyValue('--zoom'),
    language: root.lang,
    checked: [...document.querySelectorAll('#settings input:checked')].map((input) => input.name + '=' + input.value),
  };
})()`;

test('settings changed in the page are saved at once and come back at the next start', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  const file = path.join(box.config, 'Quillory/settings.json');
  let { child, page } = await openReader(box, ['notes.md']);
  assert.deepEqual(await page.evaluate(SHOWN_SETTINGS),
    { theme: 'system', width: 'narrow', zoom: '1', language: 'en', checked: ['theme=system', 'width=narrow'] });
  assert.ok(!existsSync(file), 'nothing is written before a change');

  // The page's own controls, as a user changes them.
  await page.evaluate(`(() => {
    document.querySelector('#settings input[name="theme"][value="dusk"]').click();
    document.querySelector('#settings input[name="width"][value="wide"]').click();
    document.getElementById('zoom-in').click();
    document.getElementById('zoom-in').click();
    const language = document.getElementById('language-select');
    language.value = 'ja';
    language.dispatchEvent(new Event('change', { bubbles: true }));
  })()`);
  const expected = { Theme: 'dusk', ZoomPercent: 125, TextWidth: 'wide', Language: 'ja' };
  const read = () => { try { return JSON.parse(readFileSync(file, 'utf8')); } catch { return null; } };
  await until(() => JSON.stringify(read()) === JSON.stringify(expected), 10_000, `the settings file to hold ${JSON.stringify(expected)}`);

  child.kill('SIGTERM');
  assert.deepEqual(await exitWithin(child, 15_000), { code: 0, signal: null });

  ({ page } = await openReader(box, ['notes.md']));
  assert.deepEqual(await page.evaluate(SHOWN_SETTINGS),
    { theme: 'dusk', width: 'wide', zoom: '1.25', language: 'ja', checked: ['theme=dusk', 'width=wide'] });
  assert.equal(await page.evaluate(`document.getElementById('language-select').value`), 'ja');
});

test('a settings file with unknown or out-of-range values starts with the defaults for those alone', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  mkdirSync(path.join(box.config, 'Quillory'), { recursive: true });
  const file = path.join(box.config, 'Quillory/settings.json');
  writeFileSync(file, JSON.stringify({ Kept: [1, 2], Theme: 'DUSK', ZoomPercent: 302, TextWidth: ' wide', Language: 'ZH-cn' }));
  const { page } = await openReader(box, ['notes.md']);
  assert.deepEqual(await page.evaluate(SHOWN_SETTINGS),
    { theme: 'dusk', width: 'narrow', zoom: '1', language: 'zh-CN', checked: ['theme=dusk', 'width=narrow'] });

  // A save writes every setting and leaves what it does not know alone.
  await page.post('zoom|out');
  const expected = { Kept: [1, 2], Theme: 'dusk', ZoomPercent: 90, TextWidth: 'narrow', Language: 'zh-CN' };
  const saved = await until(() => {
    const settings = JSON.parse(readFileSync(file, 'utf8'));
    return settings.ZoomPercent === 90 ? settings : null;
  }, 10_000, 'the zoom to be saved');
  assert.deepEqual(saved, expected);
  assert.deepEqual(Object.keys(saved), Object.keys(expected));
});

// Whatever the link leads to (a text file, another program's JSON with numbers a double cannot
// hold), the user's file keeps every byte: the link is moved aside and our settings get a file of
// their own.
for (const target of [
  { name: 'todo.txt', text: 'buy milk\n', told: 'is a link to a file that is not valid JSON; it was moved to' },
  { name: 'editor.json', text: '{"fontSize": 12, "seed": 12345678901234567890123}\n', told: 'is a link to another file; it was moved to' },
]) {
  test(`a settings file that is a link to ${target.name} of the user keeps that file; the link is moved aside`, async () => {
    const box = sandbox();
    writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
    const dotfiles = path.join(box.root, 'dotfiles');
    mkdirSync(dotfiles);
    mkdirSync(path.join(box.config, 'Quillory'), { recursive: true });
    const linked = path.join(dotfiles, target.name);
    writeFileSync(linked, target.text);
    const file = path.join(box.config, 'Quillory/settings.json');
    symlinkSync(linked, file);

    const { child, page } = await openReader(box, ['notes.md']);
    await page.post('theme|dark');
    await page.post('zoom|in');
    const read = () => { try { return lstatSync(file).isFile() && JSON.parse(readFileSync(file, 'utf8')); } catch { return null; } };
    await until(() => read()?.ZoomPercent === 110, 10_000, 'the new settings file');
    child.kill('SIGTERM');
    assert.deepEqual(await exitWithin(child, 15_000), { code: 0, signal: null });

    assert.equal(readFileSync(linked, 'utf8'), target.text);
    assert.deepEqual(readdirSync(dotfiles), [target.name]);
    assert.equal(readlinkSync(`${file}.unusable`), linked);
    assert.equal(read().Theme, 'dark');
    assert.equal(child.stderrText.split(target.told).length, 2, child.stderrText);
  });
}
