// Typesets math near the view. The fragment marks inline math as <x-equation> and
// display math as <x-equation type="display">, with the TeX source as its text.

import { registerRenderer } from './lazy.js';
import { loadKatex } from './vendor.js';
import { t } from './i18n.js';
import { drawnFor, keepDrawn } from './drawn.js';

const drawnKey = (element, source) => `math|${element.getAttribute('type') ?? ''}|${source}`;

// Typesetting is one call that cannot be cut short, and its output is a few dozen elements per
// symbol: a formula longer than this would hold the page on its own, and a document is typeset
// up to this many formulas, which bounds the memory a reader scrolling through a document of a
// million formulas makes the page hold. Past either, a formula is shown as written.
const MAX_SOURCE_CHARS = 10_000;
const MAX_TYPESET_PER_DOCUMENT = 25_000;
let typeset = 0;

// A new document starts with a whole budget.
export function startMathBudget() {
  typeset = 0;
}

function showAsWritten(element, source, reason) {
  element.textContent = source;
  element.classList.add('math-as-written');
  element.title = t(reason);
}

function reuse(element) {
  const source = element.textContent;
  const html = drawnFor(drawnKey(element, source));
  if (html === undefined) return false;
  element.innerHTML = html;
  element.dataset.source = source;
  element.classList.add('math-done');
  return true;
}

registerRenderer('math', async (element) => {
  const source = element.textContent;
  if (!withinBudget(element, source)) return;
  typesetWith(await loadKatex(), element, source);
}, reuse);

function withinBudget(element, source) {
  if (source.length > MAX_SOURCE_CHARS) {
    showAsWritten(element, source, 'mathTooLarge');
    return false;
  }
  if (typeset >= MAX_TYPESET_PER_DOCUMENT) {
    showAsWritten(element, source, 'mathBudget');
    return false;
  }
  typeset += 1;
  return true;
}

// Typesets all of `elements` in one go, as drawn before where they were: a block full of formulas
// is then laid out once for all of them, not once for each slice of them.
export async function typesetAll(elements) {
  if (!elements.length) return;
  const katex = await loadKatex();
  for (const element of elements) {
    if (reuse(element)) continue;
    const source = element.textContent;
    if (withinBudget(element, source)) typesetWith(katex, element, source);
  }
}

function typesetWith(katex, element, source) {
  const displayMode = element.getAttribute('type') === 'display';
  try {
    katex.render(source, element, {
      displayMode,
      throwOnError: true,
      output: 'htmlAndMathml',
      trust: false,
      strict: 'ignore',
      maxSize: 100,
      maxExpand: 1000,
    });
  } catch (error) {
    element.textContent = source;
    element.classList.add('math-error');
    element.title = `${t('mathError')} ${error.message ?? ''}`.trim();
    return;
  }
  element.dataset.source = source;
  element.classList.add('math-done');
  keepDrawn(drawnKey(element, source), element.innerHTML);
}
