// Interface texts in the three interface languages, and the choice between them.
// The language is chosen the way the host chooses it: "?lang=" at load, then the
// "language" setting, where "system" falls back to the host's locale name.

const TEXTS = {
  en: {
    skipToDocument: 'Skip to document',
    tabsLabel: 'Open documents',
    closeTab: 'Close {name}',
    toggleOutline: 'Outline',
    outline: 'Outline',
    noHeadings: 'This document has no headings.',
    find: 'Find in document',
    findPlaceholder: 'Find',
    findPrevious: 'Previous match',
    findNext: 'Next match',
    findClose: 'Close',
    findCount: '{index} of {total}',
    findNone: 'No results',
    openFile: 'Open file…',
    reload: 'Reload',
    back: 'Back',
    forward: 'Forward',
    allTabs: 'All open documents',
    settings: 'Settings',
    theme: 'Theme',
    themeSystem: 'System',
    themeLight: 'Light',
    themeDark: 'Dark',
    themeDim: 'Dim',
    themeDusk: 'Dusk',
    width: 'Text width',
    widthNarrow: 'Narrow',
    widthWide: 'Wide',
    widthFull: 'Full',
    zoom: 'Zoom',
    zoomIn: 'Zoom in',
    zoomOut: 'Zoom out',
    zoomReset: 'Reset',
    language: 'Language',
    languageSystem: 'System',
    emptyTitle: 'Open a Markdown file to start reading',
    emptyText: 'Documents open in tabs, and links between them open right here.',
    errorTitle: 'This document could not be shown',
    copyDocument: 'Copy source',
    copySection: 'Copy the source of “{name}”',
    copyCode: 'Copy code',
    copied: 'Copied',
    headingLink: 'Link to this section',
    remoteImagesText: 'Remote images are not loaded, to keep your reading private ({count}).',
    remoteImagesLoad: 'Load remote images',
    remoteImageAlt: 'Remote image',
    linkOpen: 'Open link',
    linkOpenTab: 'Open in new tab',
    linkCopy: 'Copy link address',
    diagramError: 'This diagram could not be drawn.',
    diagramTooLarge: 'This diagram is too large to draw here, so its source is shown instead.',
    mathError: 'This formula could not be typeset.',
    mathTooLarge: 'This formula is too long to typeset; it is shown as written.',
    tableColumnsShown: 'This table has {columns} columns; the first {shown} are shown.',
    mathBudget: 'This document has more formulas than are typeset at once; the rest are shown as written.',
    dismiss: 'Dismiss',
    alertNote: 'Note',
    alertTip: 'Tip',
    alertImportant: 'Important',
    alertWarning: 'Warning',
    alertCaution: 'Caution',
  },
  'zh-CN': {
    skipToDocument: '跳到文档',
    tabsLabel: '已打开的文档',
    closeTab: '关闭 {name}',
    toggleOutline: '大纲',
    outline: '大纲',
    noHeadings: '此文档没有标题。',
    find: '在文档中查找',
    findPlaceholder: '查找',
    findPrevious: '上一个匹配项',
    findNext: '下一个匹配项',
    findClose: '关闭',
    findCount: '第 {index} 个，共 {total} 个',
    findNone: '无结果',
    openFile: '打开文件…',
    reload: '重新加载',
    back: '后退',
    forward: '前进',
    allTabs: '所有已打开的文档',
    settings: '设置',
    theme: '主题',
    themeSystem: '跟随系统',
    themeLight: '浅色',
    themeDark: '深色',
    themeDim: '暗淡',
    themeDusk: '暮色',
    width: '正文宽度',
    widthNarrow: '窄',
    widthWide: '宽',
    widthFull: '全宽',
    zoom: '缩放',
    zoomIn: '放大',
    zoomOut: '缩小',
    zoomReset: '重置',
    language: '语言',
    languageSystem: '跟随系统',
    emptyTitle: '打开一个 Markdown 文件开始阅读',
    emptyText: '文档在标签页中打开，文档之间的链接也在这里直接打开。',
    errorTitle: '无法显示此文档',
    copyDocument: '复制源文本',
    copySection: '复制“{name}”的源文本',
    copyCode: '复制代码',
    copied: '已复制',
    headingLink: '指向此章节的链接',
    remoteImagesText: '为保护您的隐私，未加载远程图片（{count} 张）。',
    remoteImagesLoad: '加载远程图片',
    remoteImageAlt: '远程图片',
    linkOpen: '打开链接',
    linkOpenTab: '在新标签页中打开',
    linkCopy: '复制链接地址',
    diagramError: '无法绘制此图表。',
    diagramTooLarge: '此图表过大，无法在此绘制，因此显示其源文本。',
    mathError: '无法排版此公式。',
    mathTooLarge: '此公式过长，无法排版，按原文显示。',
    tableColumnsShown: '此表格有 {columns} 列，仅显示前 {shown} 列。',
    mathBudget: '此文档的公式数量超过一次可排版的上限，其余公式按原文显示。',
    dismiss: '关闭',
    alertNote: '注意',
    alertTip: '提示',
    alertImportant: '重要',
    alertWarning: '警告',
    alertCaution: '小心',
  },
  ja: {
    skipToDocument: 'ドキュメントへ移動',
    tabsLabel: '開いているドキュメント',
    closeTab: '{name} を閉じる',
    toggleOutline: 'アウトライン',
    outline: 'アウトライン',
    noHeadings: 'このドキュメントには見出しがありません。',
    find: 'ドキュメント内を検索',
    findPlaceholder: '検索',
    findPrevious: '前の一致',
    findNext: '次の一致',
    findClose: '閉じる',
    findCount: '{total} 件中 {index} 件目',
    findNone: '一致なし',
    openFile: 'ファイルを開く…',
    reload: '再読み込み',
    back: '戻る',
    forward: '進む',
    allTabs: '開いているすべてのドキュメント',
    settings: '設定',
    theme: 'テーマ',
    themeSystem: 'システム',
    themeLight: 'ライト',
    themeDark: 'ダーク',
    themeDim: 'ディム',
    themeDusk: 'ダスク',
    width: '本文の幅',
    widthNarrow: '狭い',
    widthWide: '広い',
    widthFull: '全幅',
    zoom: 'ズーム',
    zoomIn: '拡大',
    zoomOut: '縮小',
    zoomReset: 'リセット',
    language: '言語',
    languageSystem: 'システム',
    emptyTitle: 'Markdown ファイルを開いて読み始めましょう',
    emptyText: 'ドキュメントはタブで開き、ドキュメント間のリンクもここで開きます。',
    errorTitle: 'このドキュメントを表示できませんでした',
    copyDocument: 'ソースをコピー',
    copySection: '「{name}」のソースをコピー',
    copyCode: 'コードをコピー',
    copied: 'コピーしました',
    headingLink: 'このセクションへのリンク',
    remoteImagesText: 'プライバシー保護のため、リモート画像は読み込んでいません（{count} 件）。',
    remoteImagesLoad: 'リモート画像を読み込む',
    remoteImageAlt: 'リモート画像',
    linkOpen: 'リンクを開く',
    linkOpenTab: '新しいタブで開く',
    linkCopy: 'リンクのアドレスをコピー',
    diagramError: 'この図を描画できませんでした。',
    diagramTooLarge: 'この図は大きすぎてここでは描画できないため、ソースを表示しています。',
    mathError: 'この数式を組版できませんでした。',
    mathTooLarge: 'この数式は長すぎるため組版せず、書かれたとおりに表示しています。',
    tableColumnsShown: 'この表には {columns} 列あります。最初の {shown} 列を表示しています。',
    mathBudget: 'この文書の数式は一度に組版できる数を超えているため、残りは書かれたとおりに表示しています。',
    dismiss: '閉じる',
    alertNote: '注記',
    alertTip: 'ヒント',
    alertImportant: '重要',
    alertWarning: '警告',
    alertCaution: '注意',
  },
};

const LANGUAGES = Object.keys(TEXTS);

// The host's rule for a locale name: Japanese, Simplified Chinese, else English.
// Traditional Chinese (by script or region) falls back to English.
export function normalizeLocaleName(name) {
  let cut = String(name ?? '');
  const stop = cut.search(/[.@]/);
  if (stop >= 0) cut = cut.slice(0, stop);
  const tag = cut.replace(/_/g, '-').replace(/[A-Z]/g, (c) => c.toLowerCase());
  if (tag === 'ja' || (tag.length >= 3 && tag.startsWith('ja-'))) return 'ja';
  if (tag === 'zh' || (tag.length >= 3 && tag.startsWith('zh-'))) {
    const key = `-${tag.slice(2)}-`;
    if (key.includes('-hant-')) return 'en';
    if (key.includes('-hans-')) return 'zh-CN';
    if (key.includes('-tw-') || key.includes('-hk-') || key.includes('-mo-')) return 'en';
    return 'zh-CN';
  }
  return 'en';
}

// The interface language for a setting ("system", "en", "zh-CN", "ja").
export function effectiveLanguage(setting, systemLanguage) {
  return LANGUAGES.includes(setting) ? setting : normalizeLocaleName(systemLanguage);
}

let current = 'en';

export function currentLanguage() {
  return current;
}

export function t(key, values) {
  const text = TEXTS[current][key] ?? TEXTS.en[key] ?? key;
  if (!values) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

// Applies a language to every marked element of the static page; dynamic parts
// re-render themselves through the listeners.
const listeners = new Set();

export function onLanguageChange(listener) {
  listeners.add(listener);
}

export function setLanguage(language) {
  current = LANGUAGES.includes(language) ? language : 'en';
  document.documentElement.lang = current;
  translateTree(document);
  for (const listener of listeners) listener(current);
}

export function translateTree(root) {
  for (const el of root.querySelectorAll('[data-i18n]')) {
    el.textContent = t(el.dataset.i18n, el.dataset.i18nValues ? JSON.parse(el.dataset.i18nValues) : undefined);
  }
  for (const el of root.querySelectorAll('[data-i18n-placeholder]')) el.placeholder = t(el.dataset.i18nPlaceholder);
  for (const el of root.querySelectorAll('[data-i18n-label]')) {
    const label = t(el.dataset.i18nLabel);
    el.setAttribute('aria-label', label);
    if (el.tagName === 'BUTTON') el.title = el.dataset.key ? `${label} (${el.dataset.key})` : label;
  }
}
