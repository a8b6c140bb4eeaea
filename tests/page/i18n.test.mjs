// Every text of the page in English, Simplified Chinese and Japanese, chosen as
// the host chooses: "?lang=" at load, then the language setting, live.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, tabsMessage } from './harness.mjs';
import { normalizeLocaleName } from '../../assets/js/i18n.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const texts = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang,
  title: document.querySelector('#empty-view .state-title').textContent,
  open: document.getElementById('open-button').getAttribute('aria-label'),
  find: document.getElementById('find-input').placeholder,
  close: document.querySelector('.tab-close')?.getAttribute('aria-label'),
}));

const EXPECTED = {
  en: { lang: 'en', title: 'Open a Markdown file to start reading', open: 'Open file…', find: 'Find', close: 'Close a.md' },
  'zh-CN': { lang: 'zh-CN', title: '打开一个 Markdown 文件开始阅读', open: '打开文件…', find: '查找', close: '关闭 a.md' },
  ja: { lang: 'ja', title: 'Markdown ファイルを開いて読み始めましょう', open: 'ファイルを開く…', find: '検索', close: 'a.md を閉じる' },
};

test('the language in the address is used from the first paint', async () => {
  for (const [lang, expected] of Object.entries(EXPECTED)) {
    const { page, host, close } = await openReader(browser, { lang });
    await host.start({ language: 'system', systemLanguage: lang, tabs: tabsMessage(1, ['a.md']) });
    assert.deepEqual(await texts(page), expected, lang);
    await close();
  }
});

test('the language setting and the system language change every text live', async () => {
  const { page, host, close } = await openReader(browser, { lang: 'en' });
  await host.start({ tabs: tabsMessage(1, ['a.md']), document: { html: '<h1>A</h1>\n<blockquote>\n<p>[!TIP]\nx</p>\n</blockquote>\n' } });
  const cases = [
    [{ language: 'ja', systemLanguage: 'en-US' }, 'ja', 'ヒント'],
    [{ language: 'system', systemLanguage: 'zh_CN.UTF-8' }, 'zh-CN', '提示'],
    [{ language: 'system', systemLanguage: 'zh-TW' }, 'en', 'Tip'],
  ];
  for (const [setting, lang, tip] of cases) {
    await host.send({ type: 'host', copySource: true, tabs: true, zoom: 100, width: 'narrow', ...setting });
    const state = await texts(page);
    assert.deepEqual(state, { ...EXPECTED[lang], title: state.title }, JSON.stringify(setting));
    assert.equal(await page.locator('.alert-title').textContent(), tip);
  }
  assert.deepEqual(await host.commands(), ['ready'], 'the page does not reload for a language');
  await close();
});

test('locale names map to an interface language the way the host maps them', () => {
  const cases = [
    ['en-US', 'en'], ['ja-JP', 'ja'], ['JA', 'ja'], ['jam', 'en'], ['zh-CN', 'zh-CN'], ['zh-SG', 'zh-CN'], ['zh', 'zh-CN'],
    ['zh-Hans-HK', 'zh-CN'], ['zh-TW', 'en'], ['zh-HK', 'en'], ['zh-MO', 'en'], ['zh-Hant-CN', 'en'],
    ['zh_TW.UTF-8', 'en'], ['zh_CN.UTF-8@pinyin', 'zh-CN'], ['fr-FR', 'en'], ['', 'en'],
  ];
  for (const [name, expected] of cases) assert.equal(normalizeLocaleName(name), expected, name);
});

test('the settings popover fits every language without cutting a name, each title close to its own control', async () => {
  for (const lang of ['en', 'zh-CN', 'ja']) {
    const { page, host, close } = await openReader(browser, { lang });
    await host.start({ language: lang });
    await page.click('#settings-button');
    const layout = await page.evaluate(() => {
      const popover = document.getElementById('settings');
      const rows = [...popover.querySelectorAll('.setting')];
      const cut = [...popover.querySelectorAll('.segmented span, .setting, button')]
        .filter((element) => element.scrollWidth > element.clientWidth + 1).map((element) => element.textContent.trim());
      // Space from each title down to its control, and from a control down to the next title.
      const below = rows.map((row) => row.children[1].getBoundingClientRect().top - row.children[0].getBoundingClientRect().bottom);
      const between = rows.slice(1).map((row, i) => row.children[0].getBoundingClientRect().top - rows[i].getBoundingClientRect().bottom);
      return { cut, below, between, right: popover.getBoundingClientRect().right, width: window.innerWidth };
    });
    assert.deepEqual(layout.cut, [], lang);
    assert.ok(layout.right <= layout.width, lang);
    assert.ok(Math.max(...layout.below) < Math.min(...layout.between), `${lang}: ${JSON.stringify(layout)}`);
    await close();
  }
});
