// Copying what the reader selected. Select-all takes the document, not the toolbar, tabs and
// outline around it. A copy carries the document as the reader sees it written: a formula once,
// as its TeX source between its dollar signs, rather than KaTeX's MathML and its HTML drawing both;
// a diagram as its source; links with the targets the document wrote; pictures by the addresses
// the document gave. Nothing of the page's own private hosts (all under the reserved .invalid
// domain) goes to the clipboard, where another program would keep it.

const article = () => document.getElementById('document');

// Any address under .invalid, up to the slash after its host: the page's and the documents' hosts.
const PRIVATE_ORIGIN = /\bhttps?:\/\/(?:[a-z0-9-]+\.)*invalid(?::\d+)?(?:\/|(?=["'\s)>]|$))/gi;

export const isEditable = (element) => Boolean(element?.closest?.('input, textarea, select, [contenteditable]'));

function documentShown() {
  const element = article();
  return Boolean(element && !element.hidden && element.firstChild);
}

export function selectDocument() {
  if (!documentShown()) return false;
  document.getSelection().selectAllChildren(article());
  return true;
}

// A selection that holds the whole document and more (the browser's own "Select all") is narrowed
// to the document.
function narrowSelectAll() {
  const selection = document.getSelection();
  if (selection.rangeCount !== 1 || !documentShown()) return;
  const range = selection.getRangeAt(0);
  const element = article();
  const whole = document.createRange();
  whole.selectNodeContents(element);
  const startsBefore = range.compareBoundaryPoints(Range.START_TO_START, whole) < 0;
  const endsAfter = range.compareBoundaryPoints(Range.END_TO_END, whole) > 0;
  if (startsBefore && endsAfter && !element.contains(range.commonAncestorContainer)) selection.selectAllChildren(element);
}

// Formulas and diagrams are copied whole or not at all: a selection that ends inside one takes it in.
const WHOLE = 'x-equation, figure.diagram';

function wholeAround(node, root) {
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  const found = element?.closest(WHOLE);
  return found && root.contains(found) ? found : null;
}

// The parts of the selection that lie in the document, widened to whole formulas and diagrams.
export function documentRanges(selection, root = article()) {
  const ranges = [];
  for (let index = 0; index < selection.rangeCount; index += 1) {
    const range = selection.getRangeAt(index);
    if (!range.intersectsNode(root)) continue;
    const part = document.createRange();
    part.selectNodeContents(root);
    if (root.contains(range.startContainer) && range.compareBoundaryPoints(Range.START_TO_START, part) > 0) {
      part.setStart(range.startContainer, range.startOffset);
    }
    if (root.contains(range.endContainer) && range.compareBoundaryPoints(Range.END_TO_END, part) < 0) {
      part.setEnd(range.endContainer, range.endOffset);
    }
    const first = wholeAround(part.startContainer, root);
    if (first) part.setStartBefore(first);
    const last = wholeAround(part.endContainer, root);
    if (last) part.setEndAfter(last);
    if (!part.collapsed) ranges.push(part);
  }
  return ranges;
}

function formulaText(equation) {
  const source = equation.dataset.source ?? equation.textContent;
  return equation.getAttribute('type') === 'display' ? `$$${source}$$` : `$${source}$`;
}

// The copy in the document's own terms. Works on a detached clone.
function asWritten(root) {
  for (const equation of root.querySelectorAll('x-equation')) equation.replaceWith(formulaText(equation));
  for (const figure of root.querySelectorAll('figure.diagram')) {
    const pre = document.createElement('pre');
    const code = document.createElement('code');
    code.className = 'language-mermaid';
    code.textContent = figure.dataset.source ?? figure.querySelector('.diagram-source')?.textContent ?? '';
    pre.append(code);
    figure.replaceWith(pre);
  }
  // What the page adds to the document for the reader's hand, not part of the text.
  for (const element of root.querySelectorAll('.heading-anchor, .code-copy, button, svg.icon')) element.remove();
  for (const link of root.querySelectorAll('a')) {
    const target = link.dataset.href;
    if (target !== undefined) link.setAttribute('href', target);
    link.removeAttribute('role');
    link.removeAttribute('tabindex');
  }
  for (const img of root.querySelectorAll('img')) {
    if (img.dataset.remoteSrc) img.setAttribute('src', img.dataset.remoteSrc);
    const src = img.getAttribute('src');
    if (src) img.setAttribute('src', src.replace(PRIVATE_ORIGIN, ''));
    img.removeAttribute('srcset');
    img.removeAttribute('loading');
    img.removeAttribute('decoding');
  }
  for (const element of [root, ...root.querySelectorAll('*')]) {
    if (element.nodeType !== Node.ELEMENT_NODE) continue;
    for (const name of element.getAttributeNames()) {
      if (name.startsWith('data-') || name === 'tabindex' || name === 'aria-hidden') element.removeAttribute(name);
    }
  }
}

// text/plain and text/html of the given ranges. The plain text is the browser's own reading of the
// copy laid out as the document is (paragraphs, list items, table cells), so it is taken from a
// copy placed out of sight in the page for a moment.
export function copyFormats(ranges) {
  const holder = document.createElement('div');
  holder.className = 'markdown copy-holder';
  holder.setAttribute('aria-hidden', 'true');
  for (const range of ranges) holder.append(range.cloneContents());
  asWritten(holder);
  document.body.append(holder);
  try {
    return {
      text: holder.innerText.replace(/\n+$/, ''),
      html: holder.innerHTML.replace(PRIVATE_ORIGIN, ''),
    };
  } finally {
    holder.remove();
  }
}

function onCopy(event) {
  // Someone already put their own text there (a code block's copy button, a link address).
  if (event.defaultPrevented || !event.clipboardData || isEditable(document.activeElement)) return;
  const ranges = documentRanges(document.getSelection());
  if (!ranges.length) return;
  const { text, html } = copyFormats(ranges);
  event.clipboardData.setData('text/plain', text);
  event.clipboardData.setData('text/html', html);
  event.preventDefault();
}

export function installSelectionCopy() {
  // After the document's own listeners, which may have answered the copy already.
  window.addEventListener('copy', onCopy);
  window.addEventListener('cut', onCopy);
  document.addEventListener('selectionchange', narrowSelectAll);
}
