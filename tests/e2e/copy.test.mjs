// Copying the source puts the file's own text on the clipboard, with the line feeds alone that
// programs here expect (a carriage return would show as a stray character), and answers
// each request by its id; a request the file no longer matches copies nothing and reloads it.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, cleanUp, until } from './harness.mjs';

afterEach(cleanUp);

// What the clipboard holds, read the way a paste into the page reads it: its plain text, or each
// of the formats asked for.
async function pasted(page, formats = null) {
  await page.evaluate(`(() => {
    const field = document.createElement('textarea');
    field.id = 'paste-probe';
    field.addEventListener('paste', (event) => {
      event.preventDefault();
      const formats = ${JSON.stringify(formats)};
      field.dataset.pasted = JSON.stringify(formats
        ? Object.fromEntries(formats.map((type) => [type, event.clipboardData.getData(type)]))
        : event.clipboardData.getData('text/plain'));
    });
    document.body.append(field);
    field.focus();
  })()`);
  for (const type of ['keyDown', 'keyUp']) {
    await page.client.send('Input.dispatchKeyEvent', {
      type, key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86, modifiers: 2, commands: type === 'keyDown' ? ['paste'] : [],
    });
  }
  const text = await until(() => page.evaluate(`document.getElementById('paste-probe').dataset.pasted`), 5_000, 'the paste');
  await page.evaluate(`document.getElementById('paste-probe').remove()`);
  return JSON.parse(text);
}

test('copy-source copies the whole file or one section with LF line ends, and refuses what it cannot copy', async () => {
  const box = sandbox();
  const source = '\ufeff# Title\r\n\r\nFirst line\nsecond line \u2713\r\n\r\n## Part\n\npart text\r\n\n### Deeper\n\ndeeper\n\n## Other\n\nlast\n \t\n\n';
  writeFileSync(path.join(box.docs, 'copy.md'), source);
  writeFileSync(path.join(box.docs, 'other.md'), '# Other file\n');
  const { page } = await openReader(box, ['other.md', 'copy.md']);
  const { activeId, tabIds } = await page.settledView((view) => view.active === 'copy.md', 'copy.md');
  const otherTab = tabIds.find((id) => id !== activeId);
  await page.recordMessages();

  const copies = [
    // [fields after the prefix, ok, what the clipboard holds or the notice]
    [`7|${activeId}|-1|0`, true, '# Title\n\nFirst line\nsecond line \u2713\n\n## Part\n\npart text\n\n### Deeper\n\ndeeper\n\n## Other\n\nlast'],
    [`8|${activeId}|1|4`, true, '## Part\n\npart text\n\n### Deeper\n\ndeeper'],
    [`9|${activeId}|3|4`, true, '## Other\n\nlast'],
    [`10|${otherTab}|-1|0`, false, 'Open a document before copying.'],
    [`11|999|-1|0`, false, 'Open a document before copying.'],
    [`12|${activeId}|9|4`, false, 'That section is no longer in the file.'],
  ];
  for (const [fields, ok, expected] of copies) {
    const skip = (await page.messages()).length;
    // A malformed request first: it gets no answer at all, and the next one is still answered.
    await page.post(`copy-source|1|${activeId}|-1`);
    await page.post(`copy-source|${fields}`);
    const requestId = Number(fields.split('|')[0]);
    const copied = await page.message((message) => message.type === 'copied', `the answer to ${fields}`, skip);
    assert.deepEqual(copied, { type: 'copied', requestId, ok }, fields);
    if (ok) {
      assert.equal(await pasted(page), expected, fields);
    } else {
      const status = await page.message((message) => message.type === 'status', `the notice for ${fields}`, skip);
      assert.equal(status.message, expected, fields);
    }
  }

  // Two requests at once: answered in order, and the later text is what the clipboard keeps.
  let skip = (await page.messages()).length;
  await page.evaluate(`chrome.webview.postMessage('copy-source|20|${activeId}|1|4'); chrome.webview.postMessage('copy-source|21|${activeId}|3|4')`);
  await until(async () => (await page.messages()).slice(skip).length >= 2, 10_000, 'both answers');
  assert.deepEqual((await page.messages()).slice(skip), [
    { type: 'copied', requestId: 20, ok: true }, { type: 'copied', requestId: 21, ok: true }]);
  assert.equal(await pasted(page), '## Other\n\nlast');

  // The page counts other headings than the file has: nothing is copied, the file is shown again.
  skip = (await page.messages()).length;
  await page.post(`copy-source|13|${activeId}|1|3`);
  const answers = await until(async () => {
    const all = (await page.messages()).slice(skip);
    return all.some((message) => message.type === 'status') ? all : null;
  }, 15_000, 'the changed-on-disk notice');
  assert.deepEqual(answers.map((message) => message.type), ['copied', 'document', 'status']);
  assert.equal(answers[0].ok, false);
  assert.equal(answers[2].message, 'The file changed on disk, so Quillory reloaded it. Copy again to get the current text.');
  assert.equal(await pasted(page), '## Other\n\nlast', 'the clipboard kept the last copy');
});

// The page names a section by its heading's place among the headings it shows; the file is cut
// where md4c finds them, so both must count the same headings, wherever they stand.
test('each copy button of the outline copies its own section, headings in quotes, lists and alerts included', async () => {
  const box = sandbox();
  const source = [
    'Intro text', '', '# One', '', '> ## Quoted', '>', '> quoted text', '', '- item', '  ### In a list', '  listed', '',
    'Setext heading', '--------------', '', 'setext body', '', '> [!NOTE]', '> ### In an alert', '> alert text', '',
    '# Two', '', 'end', '',
  ].join('\n');
  writeFileSync(path.join(box.docs, 'sections.md'), source);
  const { page } = await openReader(box, ['sections.md']);
  await page.settledView((view) => view.active === 'sections.md', 'sections.md');
  await page.click('#outline-toggle');
  await until(() => page.evaluate(`document.querySelectorAll('#outline .copy-section').length === 6`), 5_000, 'the outline');

  const lines = source.split('\n');
  const cut = (from, to) => lines.slice(from, to).join('\n').trimEnd();
  const sections = [cut(2, 21), cut(4, 12), cut(9, 12), cut(12, 21), cut(18, 21), cut(21)];
  for (const [index, expected] of sections.entries()) {
    await page.click(`#outline .copy-section[data-section="${index}"]`);
    await until(() => page.evaluate(`!document.querySelector('#outline .copy-section[data-section="${index}"]').classList.contains('busy')`),
      10_000, `the copy of section ${index}`);
    assert.equal(await pasted(page), expected, `section ${index}`);
  }
  await page.click('#copy-document');
  await until(() => page.evaluate(`!document.getElementById('copy-document').classList.contains('busy')`), 10_000, 'the copy of the document');
  assert.equal(await pasted(page), cut(0));
  assert.deepEqual((await page.view()).notices, []);
});

// A control character takes six as text in the call that puts the source on the clipboard: 18
// million of them, within the size a document may have, make more than the browser's channel
// carries in one piece. They stand in the title of a link definition, which shows nowhere.
test('a source too large to hand to the browser is refused, and the reader goes on working', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'lines.md'), `# Lines\n\n[x]: /x "${'\x01'.repeat(18_000_000)}"\n\nThe end.\n`);
  writeFileSync(path.join(box.docs, 'other.md'), '# Other\n');
  const { page } = await openReader(box, ['other.md', 'lines.md']);
  // The document itself, not only its tab: a copy before the render is back has nothing to copy.
  const { activeId, tabIds } = await page.settledView(
    (view) => view.active === 'lines.md' && view.text.includes('The end.'), 'lines.md', 60_000);
  await page.recordMessages();
  await page.post(`copy-source|1|${activeId}|-1|0`);
  const copied = await page.message((message) => message.type === 'copied', 'the answer to the copy');
  assert.equal(copied.ok, false);
  const status = await page.message((message) => message.type === 'status', 'the notice');
  assert.deepEqual([status.tone, status.message], ['error', 'Quillory could not put the text on the clipboard. Try again in a moment.']);

  await page.post(`tab-activate|${tabIds[0]}`);
  await page.settledView((view) => view.active === 'other.md' && view.text.includes('Other'), 'other.md');
  await page.post(`copy-source|2|${tabIds[0]}|-1|0`);
  assert.equal((await page.message((message) => message.type === 'copied' && message.requestId === 2, 'the next copy')).ok, true);
  assert.equal(await pasted(page), '# Other');
});

test('select-all and copy put the document alone on the clipboard, formulas as their TeX source, no private address in either format', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'math.md'), '# Sums\n\nInline $x^2$ and\n\n$$\\sum_{i=1}^n i$$\n\nSee [next](next.md) and ![dot](dot.png).\n');
  writeFileSync(path.join(box.docs, 'dot.png'), Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64'));
  const { page } = await openReader(box, ['math.md']);
  await page.settledView((view) => view.active === 'math.md', 'math.md');
  await page.click('#outline-toggle');
  await page.settled();
  assert.equal(await page.evaluate(`document.querySelectorAll('#document x-equation.math-done').length`), 2);
  await page.click('#document p');
  const key = async (key, code, virtualKey, command) => {
    for (const type of ['keyDown', 'keyUp']) {
      await page.client.send('Input.dispatchKeyEvent', {
        type, key, code, windowsVirtualKeyCode: virtualKey, modifiers: 2, commands: type === 'keyDown' ? [command] : [],
      });
    }
  };
  await key('a', 'KeyA', 65, 'selectAll');
  await key('c', 'KeyC', 67, 'copy');
  const formats = await pasted(page, ['text/plain', 'text/html']);
  assert.equal(formats['text/plain'], 'Sums\n\nInline $x^2$ and\n\n$$\\sum_{i=1}^n i$$\n\nSee next and .');
  assert.match(formats['text/html'], /<a href="next\.md">next<\/a>/);
  assert.match(formats['text/html'], /<img [^>]*src="dot\.png"/);
  assert.doesNotMatch(formats['text/html'], /\.invalid|katex|<math|Outline|Copy source/i);
});
