// A start with two documents, as the page sees it; closing the window ends the program cleanly
// and lets the next launch be the primary.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { APP_HOST, cleanUp, exitWithin, launch, resetSettings, sandbox, windowsPath } from './harness.mjs';

afterEach(cleanUp);

const fixtures = path.resolve('tests/fixtures/render');

test('a start with two files brings the page up with host, tabs and the last document, in that order', async () => {
  await resetSettings();
  const box = await sandbox();
  const first = path.join(box.docs, 'first.md');
  const second = path.join(box.docs, 'second.md');
  writeFileSync(first, readFileSync(path.join(fixtures, 'autolinks.md')));
  writeFileSync(second, readFileSync(path.join(fixtures, 'fenced-code.md')));
  launch(box, [windowsPath(first), windowsPath(second)]);
  const runtime = await box.channel.connection(0);

  const { report: environment } = await runtime.next((r) => r.call === 'environment', 'the environment');
  assert.equal(environment.browserFolder, null);
  assert.equal(environment.background, 'FFFAF9F7');
  assert.equal(environment.trackingPrevention, false);
  assert.match(environment.userDataFolder, /\\Quillory\\WebView2$/);
  assert.equal(environment.arguments,
    '--disable-background-networking --disable-component-update --disable-sync --no-first-run ' +
    '--disk-cache-size=1048576 --media-cache-size=1048576 --disable-gpu --disable-software-rasterizer ' +
    '--enable-features=NetworkServiceInProcess2');
  const { report: navigation } = await runtime.next((r) => r.call === 'navigate', 'the reader page');
  assert.equal(navigation.uri, `https://${APP_HOST}/reader.html?lang=en`);
  const mapping = runtime.calls('mapping')[0];
  assert.equal(mapping.host, APP_HOST);
  assert.equal(mapping.folder, `${windowsPath(box.app)}\\assets`);
  assert.deepEqual(runtime.calls('filter').map((r) => r.uri), ['https://*.docs.quillory.invalid/*']);
  // Every settings group the runtime offers is set, the later ones included.
  assert.deepEqual(runtime.calls('setting').map((r) => [r.name, r.value]), [
    ['IsScriptEnabled', true], ['IsWebMessageEnabled', true], ['AreDefaultScriptDialogsEnabled', false],
    ['IsStatusBarEnabled', false], ['AreDevToolsEnabled', false], ['AreDefaultContextMenusEnabled', true],
    ['IsZoomControlEnabled', false], ['IsBuiltInErrorPageEnabled', false], ['AreBrowserAcceleratorKeysEnabled', false],
    ['IsPasswordAutosaveEnabled', false], ['IsGeneralAutofillEnabled', false], ['IsReputationCheckingRequired', false],
  ]);
  assert.deepEqual(runtime.calls('zoom').map((r) => r.value), [1]);
  assert.deepEqual(runtime.calls('background').map((r) => [r.a, r.r, r.g, r.b]), [[255, 250, 249, 247]]);
  // Nothing reaches a page that has not said it is ready.
  assert.deepEqual(runtime.calls('post'), []);

  const from = await runtime.pageReady(1);
  const document = await runtime.nextPost('document', from);
  const posted = runtime.posted(from);
  assert.deepEqual(posted.slice(0, 3).map((message) => message.type), ['host', 'tabs', 'document']);
  // The system language is the Wine prefix's, which follows the machine's locale.
  assert.match(posted[0].systemLanguage, /^[a-z]{2,3}(-[A-Za-z0-9]+)*$/);
  assert.equal(posted[0].text,
    '{"type":"host","copySource":true,"tabs":true,"zoom":100,"width":"narrow","language":"system",' +
    `"systemLanguage":"${posted[0].systemLanguage}"}`);
  const escaped = (file) => JSON.stringify(windowsPath(file));
  assert.equal(posted[1].text,
    `{"type":"tabs","active":2,"tabs":[{"id":1,"name":"first.md","path":${escaped(first)}},` +
    `{"id":2,"name":"second.md","path":${escaped(second)}}]}`);
  // The same bytes render as md4c renders them on Linux.
  assert.equal(document.html, readFileSync(path.join(fixtures, 'fenced-code.html'), 'utf8'));
  assert.deepEqual(Object.keys(document),
    ['text', 'type', 'tabId', 'theme', 'fileName', 'path', 'documentBaseUrl', 'sourceBytes', 'hasMermaid', 'html']);
  assert.equal(document.tabId, 2);
  assert.equal(document.path, windowsPath(second));
  assert.equal(document.documentBaseUrl, 'https://d1.docs.quillory.invalid/');
  assert.equal(document.sourceBytes, readFileSync(second).length);
});

test('closing the window ends the program with 0 and frees the instance for the next launch', async () => {
  const box = await sandbox();
  const note = path.join(box.docs, 'note.md');
  writeFileSync(note, '# Note\n');
  const primary = launch(box, [windowsPath(note)]);
  const runtime = await box.channel.connection(0);
  await runtime.pageReady(1);

  await runtime.window('close');
  await runtime.next((r) => r.call === 'close', 'the controller to be closed');
  assert.deepEqual(await exitWithin(primary), { code: 0, signal: null });

  const next = launch(box, [windowsPath(note)]);
  const again = await box.channel.connection(1, 'the next launch to start a window of its own');
  const from = await again.pageReady(1);
  const tabs = await again.nextPost('tabs', from);
  assert.deepEqual(tabs.tabs.map((tab) => tab.name), ['note.md']);
  await again.window('close');
  assert.deepEqual(await exitWithin(next), { code: 0, signal: null });
});
