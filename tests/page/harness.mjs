// Runs the reader page in the system's headless Chromium with a scripted host:
// the page is served at the application host from the built assets folder, the
// document hosts from fixtures, and every other request is refused and recorded.

import { chromium } from 'playwright-core';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '../..');

export const APP_ORIGIN = 'https://app.quillory.invalid';
export const DOC_SUFFIX = '.docs.quillory.invalid';
export const ASSETS = process.env.QUILLORY_ASSETS ?? path.join(repository, 'build/dev/assets');
export const BUILD_DIR = process.env.QUILLORY_BUILD_DIR ?? path.join(repository, 'build/dev');
export const FIXTURES = path.join(here, 'fixtures');

const BROWSERS = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'];
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};

export async function launchBrowser() {
  if (!existsSync(path.join(ASSETS, 'reader.html'))) {
    throw new Error(`No built page at ${ASSETS}; build the reader_assets target or set QUILLORY_ASSETS`);
  }
  const executablePath = BROWSERS.find((file) => existsSync(file));
  if (!executablePath) throw new Error('Chromium is not installed (Debian package "chromium")');
  return chromium.launch({ executablePath, headless: true, args: ['--no-sandbox', '--disable-gpu'], timeout: 30000 });
}

// The host side of the web view's page API, installed before any page script.
function hostShim() {
  const target = new EventTarget();
  const sent = [];
  Object.defineProperty(window, '__sentCommands', { value: sent });
  Object.defineProperty(window, '__deliver', {
    value: (data) => target.dispatchEvent(new MessageEvent('message', { data })),
  });
  window.chrome = window.chrome ?? {};
  window.chrome.webview = Object.freeze({
    postMessage: (value) => { sent.push(value); },
    addEventListener: (type, listener) => target.addEventListener(type, listener),
    removeEventListener: (type, listener) => target.removeEventListener(type, listener),
  });
}

async function serve(route, root, pathname) {
  const file = path.join(root, decodeURIComponent(pathname));
  if (!file.startsWith(root + path.sep) || !existsSync(file)) {
    await route.fulfill({ status: 404, body: '' });
    return;
  }
  const type = TYPES[path.extname(file)] ?? 'application/octet-stream';
  await route.fulfill({ status: 200, contentType: type, body: await readFile(file) });
}

// Opens the reader in a fresh context. Returns the page and the scripted host.
export async function openReader(browser, { lang = 'en', colorScheme = 'light', viewport = { width: 1100, height: 760 } } = {}) {
  const context = await browser.newContext({ viewport, colorScheme, deviceScaleFactor: 1 });
  const requests = { document: [], refused: [] };
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin === APP_ORIGIN) {
      await serve(route, ASSETS, url.pathname);
    } else if (url.protocol === 'https:' && url.hostname.endsWith(DOC_SUFFIX)) {
      requests.document.push(url.href);
      await serve(route, path.join(FIXTURES, 'docs', url.hostname.slice(0, -DOC_SUFFIX.length)), url.pathname);
    } else {
      requests.refused.push(url.href);
      await route.abort();
    }
  });
  await context.addInitScript(hostShim);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`${APP_ORIGIN}/reader.html?lang=${lang}`);
  const host = new FakeHost(page);
  await host.waitForCommand('ready');
  return { page, host, requests, errors, close: () => context.close() };
}

export class FakeHost {
  constructor(page) {
    this.page = page;
  }

  commands() {
    return this.page.evaluate(() => [...window.__sentCommands]);
  }

  async clearCommands() {
    await this.page.evaluate(() => { window.__sentCommands.length = 0; });
  }

  async send(message) {
    await this.page.evaluate((data) => window.__deliver(data), message);
  }

  async waitForCommand(match, timeout = 5000) {
    const handle = await this.page.waitForFunction(
      (expected) => window.__sentCommands.find((command) => (expected.prefix ? command.startsWith(expected.prefix) : command === expected.exact)),
      typeof match === 'string' ? { exact: match } : match,
      { timeout },
    );
    return handle.jsonValue();
  }

  // What the host sends after "ready": its settings, the tabs and a document.
  async start({ language = 'system', systemLanguage = 'en-US', zoom = 100, width = 'narrow', tabs, document } = {}) {
    await this.send({ type: 'host', copySource: true, tabs: true, zoom, width, language, systemLanguage });
    await this.send(tabs ?? { type: 'tabs', active: 0, tabs: [] });
    if (document) await this.showDocument(document);
    else await this.send({ type: 'empty', theme: 'system' });
    await this.settled();
  }

  async showDocument({ tabId = 1, html, theme = 'light', fileName = 'readme.md', path: file, hasMermaid, documentBaseUrl = `https://d${tabId}${DOC_SUFFIX}/`, sourceBytes }) {
    await this.send({
      type: 'document',
      tabId,
      theme,
      fileName,
      path: file ?? `/home/reader/${fileName}`,
      documentBaseUrl,
      sourceBytes: sourceBytes ?? html.length,
      hasMermaid: hasMermaid ?? html.includes('language-mermaid'),
      html,
    });
  }

  async settled(timeout = 15000) {
    await this.page.waitForFunction(() => document.documentElement.dataset.settled === 'true', null, { timeout });
  }
}

export function tabsMessage(active, names) {
  return {
    type: 'tabs',
    active,
    tabs: names.map((name, index) => ({ id: index + 1, name, path: `/home/reader/${name}` })),
  };
}

export async function fixture(name) {
  return readFile(path.join(FIXTURES, name), 'utf8');
}
