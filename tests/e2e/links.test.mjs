// Links in a document: another Markdown file opens in the reader, in the same tab or a new one;
// web and mail links go to the system's opener, exactly as written; anything else is refused with
// a notice.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, stubOpener, cleanUp, until, TITLE_SUFFIX } from './harness.mjs';

afterEach(cleanUp);

test('a link opens its document in the same tab; Ctrl+click and open-link-tab in a new one; an open document is reused', async () => {
  const box = sandbox();
  mkdirSync(path.join(box.docs, 'sub'));
  writeFileSync(path.join(box.docs, 'a.md'), '# Page A\n\nGo to [page B](b.md).\n');
  writeFileSync(path.join(box.docs, 'b.md'), '# Page B\n\nOn to [page C](sub/c.md#end) or back to [page A](a.md).\n');
  writeFileSync(path.join(box.docs, 'sub/c.md'), '# Page C\n\nUp to [page B](../b.md).\n');
  writeFileSync(path.join(box.docs, 'my nötes.md'), '# Spaced out\n');
  const { page } = await openReader(box, ['a.md']);
  const start = await page.settledView((view) => view.active === 'a.md', 'a.md');

  await page.click('#document a[data-href="b.md"]');
  let view = await page.settledView((shown) => shown.active === 'b.md', 'b.md in the same tab');
  assert.deepEqual(view.tabIds, start.tabIds);
  assert.equal(view.title, `b.md${TITLE_SUFFIX}`);
  assert.match(view.text, /Page B/);

  await page.click('#document a[data-href="sub/c.md#end"]', { modifiers: 2 /* Ctrl */ });
  view = await page.settledView((shown) => shown.active === 'c.md', 'c.md in a new tab');
  assert.deepEqual(view.tabs, ['b.md', 'c.md']);
  assert.match(view.text, /Page C/);

  // Open already, wherever it is asked for: its tab is activated, no tab is added.
  await page.post('open-link-tab|../b.md');
  view = await page.settledView((shown) => shown.active === 'b.md', 'b.md activated');
  assert.deepEqual(view.tabs, ['b.md', 'c.md']);
  await page.post('OPEN-LINK|sub/c.md');
  view = await page.settledView((shown) => shown.active === 'c.md', 'c.md activated');
  assert.deepEqual(view.tabs, ['b.md', 'c.md']);

  // Percent-encoded, as a document writes a name with spaces and other letters.
  await page.post('open-link|../my%20n%C3%B6tes.md?x=1#top');
  view = await page.settledView((shown) => shown.active === 'my nötes.md', 'my nötes.md in the same tab');
  assert.deepEqual(view.tabs, ['b.md', 'my nötes.md']);
  assert.match(view.text, /Spaced out/);
});

test('web and mail links are handed to the system exactly as written; other targets get a notice', async () => {
  const box = sandbox();
  const opener = stubOpener(box);
  writeFileSync(path.join(box.docs, 'links.md'),
    '# Links\n\n[web](https://example.com/path?q=1&r=2#frag) and [mail](mailto:someone@example.invalid?subject=Hi)\n');
  writeFileSync(path.join(box.docs, 'picture.png'), '');
  const { page } = await openReader(box, ['links.md'], { env: opener.env });
  const start = await page.settledView((view) => view.active === 'links.md', 'links.md');
  await page.recordMessages();

  await page.click('#document a[data-href^="https:"]');
  await page.click('#document a[data-href^="mailto:"]', { button: 'middle' });
  const hostile = "https://example.com/$(touch pwned)`touch pwned`;touch pwned'\"";
  await page.post(`open-link-tab|HTTPS://EXAMPLE.COM/UPPER`);
  await page.post(`open-link|${hostile}`);
  const expected = ['https://example.com/path?q=1&r=2#frag', 'mailto:someone@example.invalid?subject=Hi',
    'HTTPS://EXAMPLE.COM/UPPER', hostile];
  const recorded = opener.opened;
  await until(() => recorded().length >= expected.length, 10_000, 'the opener to record every link');
  // One opener per link (their order is the order in which the stubs wrote), each getting the
  // link alone.
  assert.deepEqual(recorded().sort(), [...expected].sort());
  assert.ok(!existsSync(path.join(box.docs, 'pwned')) && !existsSync(path.join(box.home, 'pwned')), 'no shell ran the link');

  const refusals = [
    ['www.example.com', 'Quillory opens local Markdown links only. Images still display inside the document.'],
    ['picture.png', 'Quillory opens local Markdown links only. Images still display inside the document.'],
    ['/etc/hosts.md', 'Absolute local links are blocked for safety.'],
    ['%2Fetc%2Fhosts.md', 'Absolute local links are blocked for safety.'],
    ['bad%zz.md', 'That local link is not a valid UTF-8 path.'],
    ['nowhere.md', 'That linked Markdown file could not be found.'],
  ];
  for (const [target, notice] of refusals) {
    const skip = (await page.messages()).length;
    await page.post(`open-link|${target}`);
    const status = await page.message((message) => message.type === 'status', `the notice for ${target}`, skip);
    assert.equal(status.message, notice, target);
  }
  const view = await page.view();
  assert.deepEqual([view.tabIds, view.active], [start.tabIds, 'links.md']);
  assert.equal(recorded().length, expected.length, 'nothing more reached the opener');
  assert.deepEqual((await page.messages()).filter((message) => message.type !== 'status'), [], 'no tab changed');
});

test('Back, from the toolbar or Alt+Left, shows the tab\'s document from before a followed link, at the place it was left', async () => {
  const box = sandbox();
  mkdirSync(path.join(box.docs, 'sub dir'));
  const filler = (from, to) => Array.from({ length: to - from }, (_, i) => `Paragraph ${from + i} of page A.\n\n`).join('');
  writeFileSync(path.join(box.docs, 'a.md'), `# Page A\n\n${filler(0, 40)}Down to [page C](sub%20dir/c.md).\n\n${filler(40, 80)}`);
  writeFileSync(path.join(box.docs, 'b.md'), '# Page B\n');
  writeFileSync(path.join(box.docs, 'sub dir/c.md'), '# Page C\n\nUp to [page B](../b.md).\n');
  const { page } = await openReader(box, ['a.md']);
  const start = await page.settledView((view) => view.active === 'a.md', 'a.md');
  const backEnabled = () => page.evaluate('!document.getElementById("back-button").disabled');
  assert.equal(await backEnabled(), false);

  const place = await page.evaluate(`(() => {
    document.querySelector('#document a[data-href="sub%20dir/c.md"]').scrollIntoView({ block: 'center' });
    return window.scrollY;
  })()`);
  assert.ok(place > 0);
  await page.click('#document a[data-href="sub%20dir/c.md"]');
  await page.settledView((shown) => shown.active === 'c.md', 'c.md in the same tab');
  assert.equal(await backEnabled(), true);
  await page.click('#back-button');
  let view = await page.settledView((shown) => shown.active === 'a.md', 'a.md again');
  assert.deepEqual(view.tabIds, start.tabIds);
  assert.equal(await page.evaluate('window.scrollY'), place);
  assert.equal(await backEnabled(), false);

  await page.click('#document a[data-href="sub%20dir/c.md"]');
  await page.settledView((shown) => shown.active === 'c.md', 'c.md again');
  await page.click('#document a[data-href="../b.md"]');
  await page.settledView((shown) => shown.active === 'b.md', 'b.md');
  for (const type of ['keyDown', 'keyUp']) {
    await page.client.send('Input.dispatchKeyEvent', { type, key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37, modifiers: 1 });
  }
  view = await page.settledView((shown) => shown.active === 'c.md', 'c.md after Alt+Left');
  assert.deepEqual(view.tabs, ['c.md']);
  assert.equal(await backEnabled(), true, 'a.md is still a step back');
});

test('a link to a document open in another tab is a step: Back, the mouse\'s buttons and Alt+Right go between the tabs at their places', async () => {
  const box = sandbox();
  const filler = (label) => Array.from({ length: 60 }, (_, i) => `${label} paragraph ${i}.\n\n`).join('');
  writeFileSync(path.join(box.docs, 'a.md'), `# Page A\n\n${filler('A')}On to [B's part](b.md#part).\n\n${filler('A2')}`);
  writeFileSync(path.join(box.docs, 'b.md'), `# Page B\n\n${filler('B')}## Part\n\n${filler('B2')}`);
  const { page } = await openReader(box, ['b.md', 'a.md']);
  const start = await page.settledView((view) => view.active === 'a.md', 'a.md');
  const enabled = () => page.evaluate(`['back-button', 'forward-button'].map((id) => !document.getElementById(id).disabled)`);
  assert.deepEqual(await enabled(), [false, false]);

  const placeInA = await page.evaluate(`(() => {
    document.querySelector('#document a[data-href="b.md#part"]').scrollIntoView({ block: 'center' });
    return window.scrollY;
  })()`);
  assert.ok(placeInA > 0);
  await page.click('#document a[data-href="b.md#part"]');
  let view = await page.settledView((shown) => shown.active === 'b.md', 'b.md, the tab it was open in');
  assert.deepEqual(view.tabIds, start.tabIds, 'no tab added');
  assert.ok(await page.evaluate('window.scrollY') > 0, 'at the section the link named');
  assert.deepEqual(await enabled(), [true, false]);

  const mouseButton = async (button) => {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await page.client.send('Input.dispatchMouseEvent', {
        type, x: 400, y: 400, button, buttons: type === 'mousePressed' ? { back: 8, forward: 16 }[button] : 0, clickCount: 1,
      });
    }
  };
  await mouseButton('back');
  await page.settledView((shown) => shown.active === 'a.md', 'a.md again, after the mouse\'s back button');
  assert.equal(await page.evaluate('window.scrollY'), placeInA);
  assert.deepEqual(await enabled(), [false, true]);

  for (const type of ['keyDown', 'keyUp']) {
    await page.client.send('Input.dispatchKeyEvent', { type, key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39, modifiers: 1 });
  }
  await page.settledView((shown) => shown.active === 'b.md', 'b.md after Alt+Right');
  assert.deepEqual(await enabled(), [true, false]);
  await mouseButton('back');
  await page.settledView((shown) => shown.active === 'a.md', 'a.md after the back button again');
  await mouseButton('forward');
  view = await page.settledView((shown) => shown.active === 'b.md', 'b.md after the mouse\'s forward button');
  assert.match(view.url, /reader\.html/, 'the page itself went nowhere');
  assert.deepEqual(view.tabIds, start.tabIds);
});
