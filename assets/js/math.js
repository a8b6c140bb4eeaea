// Typesets math near the view. The fragment marks inline math as <x-equation> and
// display math as <x-equation type="display">, with the TeX source as its text.

import { registerRenderer } from './lazy.js';
import { loadKatex } from './vendor.js';
import { t } from './i18n.js';
import { drawnFor, keepDrawn } from './drawn.js';

const drawnKey = (element, source) => `math|${element.getAttribute('type') ?? ''}|${source}`;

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
  const katex = await loadKatex();
  const source = element.textContent;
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
}, reuse);
