// Files opened from the command line become tabs of one window; the tab strip activates and
// closes them, and the window's title follows the active one.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, cleanUp, until, TITLE_SUFFIX } from './harness.mjs';

afterEach(cleanUp);

test('command-line files open as tabs in order, the last active; one tab per file; options skipped; unreadable ones show why', async () => {
  const box = sandbox();
  for (const name of ['alpha', 'beta', 'gamma', 'Ünï “q” <b> & $x']) {
    writeFileSync(path.join(box.docs, `${name}.md`), `# ${name} heading\n\nThe ${name} text.\n`);
  }
  writeFileSync(path.join(box.docs, 'notes.txt'), 'plain text\n');
  // The same file twice, once through another spelling of its path, gives one tab.
  writeFileSync(path.join(box.docs, '-dash.md'), '# Dash\n');
  // Options are no files, until "--".
  const { page } = await openReader(box, ['--new-window', 'alpha.md', 'notes.txt', 'missing.md', 'Ünï “q” <b> & $x.md', 'beta.md',
    `${box.docs}/./alpha.md`, '-x', 'gamma.md', '--', '-dash.md']);

  const shown = await page.settledView((view) => view.active === '-dash.md', '-dash.md to be shown');
  assert.deepEqual(shown.tabs, ['alpha.md', 'notes.txt', 'missing.md', 'Ünï “q” <b> & $x.md', 'beta.md', 'gamma.md', '-dash.md']);
  assert.equal(shown.title, `-dash.md${TITLE_SUFFIX}`);
  assert.match(shown.text, /Dash/);
  await page.click(`#tabstrip .tab[data-id="${shown.tabIds[5]}"] .tab-name`);
  const gamma = await page.settledView((view) => view.active === 'gamma.md', 'gamma.md to be shown');
  assert.equal(gamma.view, 'document');
  assert.match(gamma.text, /gamma heading[\s\S]*The gamma text\./);

  const errors = [
    ['notes.txt', 'Quillory opens .md, .markdown, .mdown, and .mkd files.'],
    ['missing.md', /./],
  ];
  for (const [name, message] of errors) {
    await page.click(`#tabstrip .tab[data-id="${shown.tabIds[shown.tabs.indexOf(name)]}"] .tab-name`);
    const error = await page.settledView((view) => view.active === name, `the error view of ${name}`);
    assert.equal(error.view, 'error', name);
    assert.equal(error.title, `${name}${TITLE_SUFFIX}`);
    if (typeof message === 'string') assert.equal(error.text, message);
    else assert.match(error.text, message);
  }

  // A name that is markup and quotes elsewhere is plain text in the tab and in the title.
  const odd = 'Ünï “q” <b> & $x.md';
  await page.click(`#tabstrip .tab[data-id="${shown.tabIds[shown.tabs.indexOf(odd)]}"] .tab-name`);
  const view = await page.settledView((shown) => shown.active === odd, odd);
  assert.equal(view.title, `${odd}${TITLE_SUFFIX}`);
  assert.match(view.text, /Ünï “q” <b> & \$x heading/);
});

test('clicking a tab shows its document; closing the active tab shows the next one, closing the last empties the window', async () => {
  const box = sandbox();
  for (const name of ['one', 'two', 'three']) writeFileSync(path.join(box.docs, `${name}.md`), `# Heading ${name}\n`);
  const { page } = await openReader(box, ['one.md', 'two.md', 'three.md']);
  const start = await page.settledView((view) => view.active === 'three.md', 'three.md to be shown');
  const [one, two, three] = start.tabIds;
  const tab = (id) => `#tabstrip .tab[data-id="${id}"]`;

  // Saved while in the background: read again when shown.
  writeFileSync(path.join(box.docs, 'two.md'), '# Heading two, saved later\n');
  await page.click(`${tab(two)} .tab-name`);
  let view = await page.settledView((shown) => shown.active === 'two.md', 'two.md to be shown');
  assert.equal(view.title, `two.md${TITLE_SUFFIX}`);
  assert.match(view.text, /Heading two, saved later/);

  // The active tab closed: the one after it takes its place.
  await page.click(`${tab(two)} .tab-close`);
  view = await page.settledView((shown) => shown.tabs.length === 2, 'two.md to close');
  assert.deepEqual(view.tabs, ['one.md', 'three.md']);
  assert.equal(view.active, 'three.md');
  assert.equal(view.title, `three.md${TITLE_SUFFIX}`);
  assert.match(view.text, /Heading three/);

  // An inactive tab closed: the document stays.
  await page.click(`${tab(one)} .tab-close`);
  view = await page.settledView((shown) => shown.tabs.length === 1, 'one.md to close');
  assert.deepEqual([view.active, view.title], ['three.md', `three.md${TITLE_SUFFIX}`]);
  assert.match(view.text, /Heading three/);

  // Ids are never reused and unknown ones do nothing.
  await page.post(`tab-activate|${two}`);
  await page.post(`tab-close|${one}`);
  await page.click(`${tab(three)} .tab-close`);
  view = await page.settledView((shown) => shown.tabs.length === 0, 'the last tab to close');
  assert.equal(view.view, 'empty');
  assert.equal(view.title, 'Quillory');
});

// The settled mark says the view is complete: never while the tab strip names a document that has
// not arrived yet, as one of more than a mebibyte arrives in parts after the tab list.
test('the page is marked settled only once the active tab\'s document is shown', async () => {
  const box = sandbox();
  let large = '# Large notes\n\n';
  for (let i = 0; large.length < 1_500_000; ++i) large += `## Section ${i}\n\n${'Words of the section. '.repeat(40)}\n\n`;
  writeFileSync(path.join(box.docs, 'large.md'), large);
  writeFileSync(path.join(box.docs, 'small.md'), '# Small notes\n');
  const { page } = await openReader(box, ['small.md']);
  await page.settledView((view) => view.active === 'small.md', 'small.md');
  await page.evaluate(`window.__settledWith = []; new MutationObserver(() => {
    if (document.documentElement.dataset.settled !== 'true') return;
    window.__settledWith.push([document.querySelector('#tabstrip .tab[aria-selected="true"] .tab-name').textContent,
                               document.querySelector('#document h1').dataset.title]);
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-settled'] })`);

  await page.post('open-link-tab|large.md');
  const [small, largeTab] = (await page.settledView((view) => view.tabs.length === 2 && view.text.includes('Large notes'), 'large.md')).tabIds;
  await page.post(`tab-activate|${small}`);
  await page.settledView((view) => view.active === 'small.md' && view.text.includes('Small notes'), 'small.md again');
  await page.post(`tab-activate|${largeTab}`);
  await page.settledView((view) => view.active === 'large.md' && view.text.includes('Large notes'), 'large.md again');
  assert.deepEqual(await page.evaluate('window.__settledWith'),
    [['large.md', 'Large notes'], ['small.md', 'Small notes'], ['large.md', 'Large notes']]);
});

test('the open button asks the system\'s picker; the files chosen open as tabs, a cancelled choice changes nothing', async () => {
  const box = sandbox();
  const bin = path.join(box.root, 'bin');
  const log = path.join(box.root, 'picker-arguments');
  const choice = path.join(box.root, 'choice');
  const pid = path.join(box.root, 'picker-pid');
  mkdirSync(bin);
  // A picker that records how it was asked, and answers with the prepared choice or a cancel.
  writeFileSync(path.join(bin, 'zenity'),
    `#!/bin/sh\necho $$ > '${pid}'\nprintf '%s\\0' "$@" >> '${log}'\nprintf '\\n' >> '${log}'\n[ -f '${choice}' ] || exit 1\ncat '${choice}'\n`);
  chmodSync(path.join(bin, 'zenity'), 0o755);
  const asked = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').slice(0, -1) : []);
  writeFileSync(path.join(box.docs, 'one.md'), '# One\n');
  mkdirSync(path.join(box.root, 'picked'));
  writeFileSync(path.join(box.root, 'picked/a.md'), '# Picked A\n');
  writeFileSync(path.join(box.root, 'picked/b c.md'), '# Picked B\n');
  const { page } = await openReader(box, ['one.md'], { env: { PATH: `${bin}:${process.env.PATH}` } });
  await page.settledView((view) => view.active === 'one.md', 'one.md');

  await page.click('#open-button');
  await until(() => asked().length === 1, 10_000, 'the picker to be asked');
  assert.deepEqual(asked()[0].split('\0').slice(0, -1), ['--file-selection', '--multiple', '--separator=/./',
    '--title=Open Markdown files', '--file-filter=Markdown files | *.md *.markdown *.mdown *.mkd', '--file-filter=All files | *',
    `--filename=${box.docs}/`]);
  // The button does nothing while a picker is open: the next click waits until the reader has
  // reaped the cancelled one.
  await until(() => !existsSync(`/proc/${readFileSync(pid, 'utf8').trim()}`), 10_000, 'the cancelled picker to be reaped');

  // The paths come back one after the other, "/./" between them.
  writeFileSync(choice, `${box.root}/picked/a.md/./${box.root}/picked/b c.md\n`);
  await page.click('#open-button');
  const view = await page.settledView((shown) => shown.tabs.length === 3, 'the chosen files');
  assert.equal(asked().length, 2, 'the cancelled picker had ended');
  assert.deepEqual([view.tabs, view.active], [['one.md', 'a.md', 'b c.md'], 'b c.md']);
  assert.match(view.text, /Picked B/);

  // The picker speaks the language chosen in the page; files already open keep their tabs.
  await page.evaluate(`(() => {
    const language = document.getElementById('language-select');
    language.value = 'ja';
    language.dispatchEvent(new Event('change', { bubbles: true }));
  })()`);
  writeFileSync(choice, `${box.docs}/one.md\n`);
  await page.click('#open-button');
  await page.settledView((shown) => shown.active === 'one.md', 'one.md again');
  assert.deepEqual((await page.view()).tabs, ['one.md', 'a.md', 'b c.md']);
  assert.deepEqual(asked()[2].split('\0').slice(3, 6), ['--title=Markdown ファイルを開く',
    '--file-filter=Markdown ファイル | *.md *.markdown *.mdown *.mkd', '--file-filter=すべてのファイル | *']);
});
