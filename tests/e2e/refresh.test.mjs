// A saved file is shown again by itself, at the place the reader was; while the file cannot be read
// or is gone, the last complete view stays and a notice says why.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, rmSync, renameSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, cleanUp } from './harness.mjs';

afterEach(cleanUp);

const STILL_CHANGING = 'The file is still changing or cannot be read. Keeping the last complete view and trying again.';
const MOVED = 'The file was moved or deleted. The last complete view is still shown.';

function sections(count, { edited = -1, preface = 0 } = {}) {
  let text = '# Long notes\n\n';
  for (let i = 0; i < preface; ++i) text += `A new paragraph ${i} added above everything.\n\n`;
  for (let i = 1; i <= count; ++i) {
    text += `## Section ${i}\n\n${i === edited ? `Paragraph ${i}, edited.` : `Paragraph ${i} says something about the section.`}\n\n`;
  }
  return text;
}

// The heading of the section at the top of the view, below the toolbar.
const TOP_HEADING = `(() => {
  const top = document.getElementById('chrome').getBoundingClientRect().bottom;
  return [...document.querySelectorAll('#document h2')].find((h) => h.getBoundingClientRect().bottom > top)?.dataset.title ?? '';
})()`;

test('a save is shown at the same place; a broken save keeps the last view; a deleted file keeps it with one notice', async () => {
  const box = sandbox();
  const file = path.join(box.docs, 'long.md');
  writeFileSync(file, sections(60));
  const { page } = await openReader(box, ['long.md']);
  await page.settledView((view) => view.text.includes('Section 60'), 'the long document');

  await page.evaluate(`(() => {
    const heading = [...document.querySelectorAll('#document h2')].find((h) => h.dataset.title === 'Section 40');
    window.scrollTo(0, heading.getBoundingClientRect().top + window.scrollY - document.getElementById('chrome').getBoundingClientRect().bottom);
  })()`);
  assert.match(await page.evaluate(TOP_HEADING), /^Section (39|40)$/);
  const before = await page.evaluate(TOP_HEADING);

  // Lines added above and a paragraph changed: the same section stays at the top.
  writeFileSync(file, sections(60, { edited: 40, preface: 12 }));
  let view = await page.settledView((shown) => shown.text.includes('Paragraph 40, edited.'), 'the saved version');
  assert.ok(view.text.includes('A new paragraph 11 added above everything.'));
  assert.equal(await page.evaluate(TOP_HEADING), before);
  assert.deepEqual(view.notices, []);

  // Half-written: not valid UTF-8. The view stays as it was, and the reader is told.
  writeFileSync(file, Buffer.concat([Buffer.from(sections(60)), Buffer.from([0xe2, 0x82])]));
  view = await page.settledView((shown) => shown.notices.includes(STILL_CHANGING), 'the still-changing notice');
  assert.ok(view.text.includes('Paragraph 40, edited.'));
  assert.equal(view.view, 'document');

  writeFileSync(file, sections(61));
  view = await page.settledView((shown) => shown.text.includes('Section 61'), 'the corrected file');
  assert.ok(!view.text.includes('edited'));

  // Moved away: one notice, the view stays; moved back with other content, shown again.
  renameSync(file, `${file}.moved`);
  view = await page.settledView((shown) => shown.notices.includes(MOVED), 'the moved-or-deleted notice');
  assert.ok(view.text.includes('Section 61'));
  await new Promise((resolve) => setTimeout(resolve, 1600));  // three more polls of the missing file
  view = await page.view();
  assert.equal(view.notices.filter((notice) => notice === MOVED).length, 1, JSON.stringify(view.notices));
  assert.equal(view.view, 'document');

  writeFileSync(file, sections(62));
  await page.settledView((shown) => shown.text.includes('Section 62'), 'the file to come back');
  rmSync(`${file}.moved`);
});

test('a file that is missing or becomes a folder shows why on reload, and the document once it is back', async () => {
  const box = sandbox();
  const file = path.join(box.docs, 'later.md');
  const { page } = await openReader(box, ['later.md']);
  let view = await page.settledView((shown) => shown.active === 'later.md', 'the missing file');
  assert.equal(view.view, 'error');

  writeFileSync(file, '# Written later\n');
  view = await page.settledView((shown) => shown.view === 'document', 'the file once it exists');
  assert.match(view.text, /Written later/);

  // A folder in its place is no file: noticed as gone; the page's reload button then shows why.
  rmSync(file);
  mkdirSync(file);
  await page.settledView((shown) => shown.notices.includes(MOVED), 'the moved-or-deleted notice');
  await page.click('#reload-button');
  view = await page.settledView((shown) => shown.view === 'error', 'the error view');
  assert.equal(view.active, 'later.md');

  rmSync(file, { recursive: true });
  writeFileSync(file, '# Back again\n');
  view = await page.settledView((shown) => shown.view === 'document', 'the file once it is back');
  assert.match(view.text, /Back again/);
});
