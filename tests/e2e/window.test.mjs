// The reader's window on a real X display with a window manager, as a desktop user meets it: it
// names itself and shows its own icon, so that taskbars group it under its desktop entry and not
// under the browser's, the keyboard reaches the page again at once after a minimize and restore,
// and the file picker belongs to it.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { attachReader, cleanUp, decodePng, freePort, launch, sandbox, until } from './harness.mjs';

const ENTRY = path.resolve('resources/linux/quillory.desktop');
const DRAWING = path.resolve('resources/linux/quillory.svg');
const tools = ['Xvfb', 'openbox', 'xdotool', 'xprop', 'rsvg-convert'];
const missing = tools.filter((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0);
const skip = missing.length > 0 && `${missing.join(', ')} not installed (scripts/ensure-deps.sh installs them)`;

const desktops = [];

// A display of its own, with a window manager on it, stopped after each test.
async function desktop() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const processes = [server];
  desktops.push(processes);
  let printed = '';
  server.stdio[3].on('data', (chunk) => { printed += chunk; });
  // Both come up in a moment, but a first start on a fresh machine may build font caches first.
  await until(() => printed.includes('\n'), 30_000, 'the virtual display');
  const display = `:${printed.trim()}`;
  const manager = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  processes.push(manager);
  await until(() => x(display, 'xprop', '-root', '_NET_SUPPORTING_WM_CHECK').includes('window id'), 30_000, 'the window manager');
  return display;
}

function x(display, tool, ...args) {
  const run = spawnSync(tool, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: 10_000 });
  return run.status === 0 ? run.stdout : '';
}

afterEach(async () => {
  await cleanUp();
  for (const processes of desktops.splice(0)) {
    for (const child of processes.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.on('exit', resolve)));
    }
  }
});

// The program in a window on `display`, with the page attached and its window found.
async function openWindow(display) {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n\nA line to read.\n');
  const port = await freePort();
  const env = { ...box.env, DISPLAY: display, QUILLORY_TEST_DEVTOOLS_PORT: String(port) };
  delete env.QUILLORY_HEADLESS;
  const child = launch(['notes.md'], { env, cwd: box.docs });
  const page = await attachReader(port, child);
  await page.settledView((view) => view.active === 'notes.md', 'notes.md');
  // The browser's visible top-level window: the one the window manager framed.
  const window = await until(() => {
    const clients = x(display, 'xprop', '-root', '_NET_CLIENT_LIST').match(/0x[0-9a-f]+/g) ?? [];
    return clients.find((id) => x(display, 'xprop', '-id', id, '_NET_WM_NAME').includes('notes.md'));
  }, 20_000, 'the reader window');
  return { page, window };
}

// The icons the window offers, each with its pixels as 0xAARRGGBB numbers.
function windowIcons(display, window) {
  const values = x(display, 'xprop', '-notype', '-id', window, '32c', '_NET_WM_ICON').split('=')[1] ?? '';
  const numbers = values.split(',').map((text) => Number(text.trim()));
  const icons = [];
  for (let at = 0; at + 2 <= numbers.length;) {
    const [width, height] = numbers.slice(at, at + 2);
    if (!(width > 0 && height > 0)) break;
    icons.push({ width, height, pixels: numbers.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

// The drawing rendered at `size` pixels, as 0xAARRGGBB numbers (8-bit RGBA, not interlaced).
function drawing(size, folder) {
  const file = path.join(folder, `icon-${size}.png`);
  const run = spawnSync('rsvg-convert', [`--width=${size}`, `--height=${size}`, '--format=png', `--output=${file}`, DRAWING]);
  assert.equal(run.status, 0, String(run.stderr));
  const { channels, pixels } = decodePng(readFileSync(file));
  assert.equal(channels, 4, 'a picture with alpha');
  const argb = [];
  for (let i = 0; i < pixels.length; i += 4) {
    argb.push(((pixels[i + 3] << 24) | (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]) >>> 0);
  }
  return argb;
}

// The mean difference per channel, 0 to 255, of two pictures of the same size.
function difference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; ++i) {
    for (const shift of [24, 16, 8, 0]) sum += Math.abs(((a[i] >>> shift) & 0xff) - ((b[i] >>> shift) & 0xff));
  }
  return sum / (a.length * 4);
}

test('the window carries the class its desktop entry names, and the reader icon', { skip }, async () => {
  const display = await desktop();
  const { page, window } = await openWindow(display);

  const wmClass = x(display, 'xprop', '-id', window, 'WM_CLASS').match(/= "(.*)", "(.*)"/);
  assert.ok(wmClass, 'the window has a class');
  const entryClass = readFileSync(ENTRY, 'utf8').match(/^StartupWMClass=(.*)$/m)?.[1];
  assert.deepEqual([wmClass[1], wmClass[2]], ['quillory', 'Quillory']);
  assert.equal(entryClass, wmClass[2], 'the desktop entry names the window class');

  // The reader's own icons at every size a dock or window switcher asks for, and they stay there
  // after the page's icon, which the browser puts on the window, has arrived.
  const folder = sandbox().root;
  const sizes = [16, 24, 32, 48, 64, 128, 256];
  const ours = () => {
    const icons = windowIcons(display, window);
    return JSON.stringify(icons.map((icon) => icon.width)) === JSON.stringify(sizes) ? icons : null;
  };
  const icons = await until(ours, 15_000, 'the reader icons on the window');
  for (const icon of icons) assert.ok(difference(icon.pixels, drawing(icon.width, folder)) < 1, `the ${icon.width}-pixel icon is the drawing`);
  // The browser puts the page's icon on the window again when the page names another one.
  const watcher = spawn('xev', ['-id', window, '-event', 'property'], { env: { ...process.env, DISPLAY: display } });
  let told = '';
  watcher.stdout.on('data', (chunk) => { told += chunk; });
  desktops.at(-1).push(watcher);
  // The watcher listens once it tells of a property set for the purpose.
  await until(() => {
    x(display, 'xprop', '-id', window, '-f', '_QUILLORY_PROBE', '8s', '-set', '_QUILLORY_PROBE', 'probe');
    return told.includes('(_QUILLORY_PROBE)');
  }, 10_000, 'the property watcher');
  await page.evaluate(`document.head.append(Object.assign(document.createElement('link'), { rel: 'icon', href: '/favicon.ico?again' }))`);
  await until(() => (told.match(/\(_NET_WM_ICON\)/g) ?? []).length >= 2, 15_000, 'the page\'s icon on the window and the reader\'s after it');
  await until(ours, 5_000, 'the reader icons back on the window after the page\'s icon came again');
});

// Chromium's window, once restored by the window manager, gave its keyboard focus to nothing in
// the page until the user clicked into it. The restore here follows the minimize at once, quicker
// than the reader polls the window's state, as a quick user's would.
test('after a minimize and a restore the page has the keyboard at once', { skip }, async () => {
  const display = await desktop();
  const { page, window } = await openWindow(display);
  const findOpen = () => page.evaluate(`!document.getElementById('findbar').hidden`);
  const pressFind = async (when) => {
    x(display, 'xdotool', 'key', '--clearmodifiers', 'ctrl+f');
    await until(findOpen, 15_000, `Ctrl+F to open find ${when}`);
    x(display, 'xdotool', 'key', 'Escape');
    await until(async () => !(await findOpen()), 15_000, `Escape to close find ${when}`);
  };

  x(display, 'xdotool', 'windowactivate', '--sync', window);
  await pressFind('before the minimize');

  for (const round of [1, 2]) {
    x(display, 'xdotool', 'windowminimize', '--sync', window);
    await until(() => page.evaluate(`document.visibilityState === 'hidden'`), 20_000, 'the page to be hidden');
    x(display, 'xdotool', 'windowactivate', '--sync', window);
    // The reader sees the restore within a moment of it, and the page has the focus from then on,
    // without a click; the bound is generous only for a busy machine.
    await until(() => page.evaluate(`document.visibilityState === 'visible' && document.hasFocus()`), 20_000,
      'the page to be shown with the focus');
    await pressFind(`after restore ${round}`);
  }
});

// The picker is another program (zenity); it belongs to the reader's window, so that it stays above
// it and the window manager treats the two as one.
const zenity = spawnSync('sh', ['-c', 'command -v zenity']).status === 0;
test('the file picker belongs to the reader window', { skip: skip || (!zenity && 'zenity not installed') }, async () => {
  const display = await desktop();
  const { window } = await openWindow(display);
  x(display, 'xdotool', 'windowactivate', '--sync', window);
  x(display, 'xdotool', 'key', '--clearmodifiers', 'ctrl+o');
  const picker = await until(() => {
    const clients = x(display, 'xprop', '-root', '_NET_CLIENT_LIST').match(/0x[0-9a-f]+/g) ?? [];
    return clients.find((id) => /"zenity"/i.test(x(display, 'xprop', '-id', id, 'WM_CLASS')));
  }, 30_000, 'the picker window');
  // The reader makes the picker's window its own once that window shows, a moment after it is listed.
  const owner = await until(() => x(display, 'xprop', '-id', picker, 'WM_TRANSIENT_FOR').match(/0x[0-9a-f]+/)?.[0],
    20_000, 'the picker to belong to a window');
  assert.equal(Number(owner), Number(window), 'the picker is transient for the reader window');

  x(display, 'xdotool', 'windowactivate', '--sync', picker);
  x(display, 'xdotool', 'key', 'Escape');
  await until(() => !x(display, 'xprop', '-root', '_NET_CLIENT_LIST').includes(picker), 20_000, 'the picker to close');
});
