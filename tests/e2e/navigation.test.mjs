// The view shows the reader page and nothing else: navigations away are refused or undone, and
// nothing the page does opens another window.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, attachBrowser, stubOpener, cleanUp, targets, until, APP_HOST } from './harness.mjs';

afterEach(cleanUp);

// Long enough for a navigation or a new window to have shown itself.
const OBSERVE_MS = 1_000;
const observe = () => new Promise((resolve) => setTimeout(resolve, OBSERVE_MS));

test('navigations away from the reader are refused, a blob: one is undone, and the tabs stay', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'one.md'), '# One\n');
  writeFileSync(path.join(box.docs, 'two.md'), '# Two\n\n![picture](pic.png)\n');
  const { page } = await openReader(box, ['one.md', 'two.md']);
  const start = await page.settledView((view) => view.active === 'two.md', 'two.md');
  const documentHost = await page.evaluate(`new URL(document.querySelector('#document img').src).origin`);

  // Refused before anything loads: the same document stays, with what the test left in it.
  const refused = [
    'https://example.invalid/',
    `https://${APP_HOST}.example.invalid/reader.html`,
    `${documentHost}/pic.png`,
    'file:///etc/passwd',
    'data:text/html,<title>data</title>',
    'view-source:https://example.invalid/',
  ];
  for (const url of refused) {
    await page.evaluate(`window.__stayed = true; location.href = ${JSON.stringify(url)}`);
    await observe();
    const view = await page.view();
    assert.ok(view.url.startsWith(`https://${APP_HOST}/reader.html`), `${url}: ${view.url}`);
    assert.equal(await page.evaluate('window.__stayed === true'), true, `${url} replaced the document`);
    assert.deepEqual([view.tabs, view.active, view.title], [start.tabs, start.active, start.title], url);
  }

  // A blob: document is not stopped on its way; the reader comes back with its tabs.
  // The old document, still settled, is not the one coming back: that one lacks the test's mark.
  await page.evaluate(`location.href = URL.createObjectURL(new Blob(['<title>blob</title>away'], { type: 'text/html' }))`);
  await until(() => page.evaluate(`location.protocol === 'https:' && window.__stayed !== true`).catch(() => false),
    15_000, 'a new reader document');
  const back = await page.settledView((view) => view.active === 'two.md', 'the reader to come back');
  assert.deepEqual([back.tabs, back.title], [start.tabs, start.title]);
  assert.equal(await page.evaluate('location.protocol'), 'https:');
});

test('window.open, links with a target and middle clicks open no window', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'one.md'), '# One\n\n[web](https://example.invalid/doc)\n');
  const opener = stubOpener(box);
  const { page, port } = await openReader(box, ['one.md'], { env: opener.env });
  await page.settledView((view) => view.active === 'one.md', 'one.md');
  const browser = await attachBrowser(port);
  const created = [];
  browser.on('Target.targetCreated', ({ targetInfo }) => {
    if (targetInfo.type === 'page' && !targetInfo.url.includes(APP_HOST)) created.push(targetInfo.url);
  });
  await browser.send('Target.setDiscoverTargets', { discover: true });

  assert.equal(await page.evaluate(`window.open('https://example.invalid/a')`), null);
  assert.equal(await page.evaluate(`window.open('about:blank', '_blank', 'noopener')`), null);
  // Links the page does not handle itself, outside the document, as a user clicks them.
  await page.evaluate(`(() => {
    for (const [id, target] of [['blank', '_blank'], ['named', 'elsewhere'], ['plain', '']]) {
      const link = document.createElement('a');
      Object.assign(link, { id, target, href: 'https://example.invalid/' + id, textContent: id });
      Object.assign(link.style, { position: 'fixed', left: '300px', top: (200 + 40 * document.querySelectorAll('a[id]').length) + 'px', zIndex: 99 });
      document.body.append(link);
    }
  })()`);
  await page.click('#blank');
  await page.click('#named');
  await page.click('#plain', { button: 'middle' });
  await page.click('#plain', { modifiers: 8 /* Shift */ });
  await page.click('#document a[data-href^="https:"]', { button: 'middle' });
  await page.evaluate(`(() => {
    const form = document.createElement('form');
    Object.assign(form, { action: 'https://example.invalid/form', method: 'post', target: '_blank' });
    document.body.append(form);
    form.requestSubmit();
  })()`);
  await observe();

  assert.deepEqual(created, []);
  const pages = (await targets(port)).filter((target) => target.type === 'page');
  assert.equal(pages.length, 1, JSON.stringify(pages));
  assert.equal((await page.view()).active, 'one.md');
  // The document's own link, middle-clicked, is the page's to follow: it goes to the system.
  assert.deepEqual(opener.opened(), ['https://example.invalid/doc']);
});

test('markup and scripts written in a document are shown as text and never run', async () => {
  const box = sandbox();
  const markup = [
    '<script>window.__ran = "script"</script>',
    '<img src="x.png" onerror="window.__ran = \'onerror\'">',
    '<iframe src="https://example.invalid/"></iframe>',
    '[link](javascript:window.__ran=\'link\')',
  ];
  writeFileSync(path.join(box.docs, 'markup.md'), `# Markup\n\n${markup.join('\n\n')}\n\n<b>bold?</b>\n`);
  const { page } = await openReader(box, ['markup.md']);
  const view = await page.settledView((shown) => shown.active === 'markup.md', 'markup.md');
  for (const text of markup.slice(0, 3)) assert.ok(view.text.includes(text), `${text} is shown as text`);
  assert.ok(view.text.includes('<b>bold?</b>'));
  await page.click('#document a');
  await observe();
  assert.equal(await page.evaluate('window.__ran ?? null'), null);
  assert.equal(await page.evaluate(`document.querySelectorAll('#document script, #document iframe, #document b, #document [onerror]').length`), 0);
});

test('permission requests are denied without a prompt, and a download writes nothing', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'one.md'), '# One\n');
  const { page } = await openReader(box, ['one.md']);
  await page.settledView((view) => view.active === 'one.md', 'one.md');
  const names = ['geolocation', 'notifications', 'camera', 'microphone', 'clipboard-read', 'midi'];
  assert.deepEqual(await page.evaluate(`Promise.all(${JSON.stringify(names)}.map((name) =>
    navigator.permissions.query({ name }).then((status) => status.state, (error) => String(error))))`),
  names.map(() => 'denied'));
  assert.equal(await page.evaluate(`new Promise((resolve) => navigator.geolocation.getCurrentPosition(
    () => resolve('position'), (error) => resolve(error.code), { timeout: 10000 }))`), 1 /* PERMISSION_DENIED */);
  assert.equal(await page.evaluate('Notification.requestPermission()'), 'denied');
  await page.evaluate(`navigator.mediaDevices.getUserMedia({ audio: true }).then(() => 'granted', (error) => error.name)`)
    .then((outcome) => assert.notEqual(outcome, 'granted'));

  await page.evaluate(`(() => {
    const link = document.createElement('a');
    Object.assign(link, { id: 'download', download: 'saved.txt', textContent: 'download',
                          href: URL.createObjectURL(new Blob(['downloaded'], { type: 'text/plain' })) });
    Object.assign(link.style, { position: 'fixed', left: '300px', top: '300px', zIndex: 99 });
    document.body.append(link);
  })()`);
  await page.click('#download');
  await observe();
  const written = readdirSync(box.root, { recursive: true }).filter((name) => /saved\.txt|crdownload/.test(name));
  assert.deepEqual(written, []);
  assert.equal((await page.view()).active, 'one.md');
});
