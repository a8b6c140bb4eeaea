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

// Elements that stand on lines of their own in the plain text, and how many line breaks part them
// from what is around them, as a reader of the page sees them.
const BLOCKS = new Set(['address', 'article', 'aside', 'blockquote', 'dd', 'details', 'div', 'dl', 'dt',
  'figcaption', 'figure', 'footer', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hr', 'li', 'main',
  'nav', 'ol', 'pre', 'section', 'summary', 'table', 'tbody', 'thead', 'tfoot', 'tr', 'ul']);
const breaksAround = (tag) => (tag === 'p' || tag === 'pre' ? 2 : BLOCKS.has(tag) ? 1 : 0);
const UNSEEN = new Set(['script', 'style', 'template', 'svg', 'math']);

// The text of a copy as the page shows it: white space collapsed outside preformatted text,
// paragraphs apart by an empty line, other blocks on lines of their own, table cells apart by
// tabs. Read from the nodes rather than from the browser's layout, which for a large selection
// would lay the whole copy out again.
export function plainText(root) {
  const parts = [];
  // Whether each part is preformatted text, whose spaces stay.
  const preformatted = [];
  let breaks = 0;
  let lineStart = true;
  let spaceEnd = false;
  const put = (piece, pre) => {
    let part = pre ? piece : piece.replace(/[ \t\n\r\f]+/g, ' ');
    if (!pre && (lineStart || breaks > 0)) part = part.trimStart();
    if (!pre && spaceEnd && part.startsWith(' ')) part = part.slice(1);
    if (!part) return;
    if (breaks > 0 && parts.length) {
      // A line ends without the spaces before its break.
      while (parts.length && !preformatted.at(-1) && parts.at(-1).endsWith(' ')) {
        const trimmed = parts.pop().replace(/ +$/, '');
        preformatted.pop();
        if (trimmed) {
          parts.push(trimmed);
          preformatted.push(false);
          break;
        }
      }
      // Preformatted text may end in line breaks of its own.
      const ending = /\n*$/.exec(parts.at(-1) ?? '')[0].length;
      if (breaks > ending) {
        parts.push('\n'.repeat(breaks - ending));
        preformatted.push(true);
      }
    }
    breaks = 0;
    parts.push(part);
    preformatted.push(pre);
    lineStart = part.endsWith('\n');
    spaceEnd = part.endsWith(' ');
  };
  const stack = [{ node: root, pre: false, leaving: false }];
  while (stack.length) {
    const { node, pre, leaving } = stack.pop();
    if (node.nodeType === Node.TEXT_NODE) {
      put(node.data, pre);
      continue;
    }
    if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) continue;
    const tag = node.localName ?? '';
    if (leaving) {
      // Code ends with the line break of its last line, which is no empty line after it.
      if (tag === 'pre' && parts.at(-1)?.endsWith('\n')) parts.push(parts.pop().slice(0, -1));
      breaks = Math.max(breaks, breaksAround(tag));
      continue;
    }
    if (UNSEEN.has(tag) || node.hidden) continue;
    if (tag === 'br') {
      put('\n', true);
      continue;
    }
    if ((tag === 'td' || tag === 'th') && node.previousElementSibling) put('\t', true);
    if (node !== root) breaks = Math.max(breaks, breaksAround(tag));
    if (node !== root) stack.push({ node, pre, leaving: true });
    const inside = pre || tag === 'pre';
    for (let child = node.lastChild; child; child = child.previousSibling) stack.push({ node: child, pre: inside, leaving: false });
  }
  while (parts.length && !preformatted.at(-1) && !parts.at(-1).trim()) {
    parts.pop();
    preformatted.pop();
  }
  if (parts.length && !preformatted.at(-1)) parts.push(parts.pop().trimEnd());
  return parts.join('').replace(/\n+$/, '');
}

// text/plain and text/html of the given ranges.
export function copyFormats(ranges) {
  const holder = document.createElement('div');
  for (const range of ranges) holder.append(range.cloneContents());
  asWritten(holder);
  return { text: plainText(holder), html: holder.innerHTML.replace(PRIVATE_ORIGIN, '') };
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

// A selection dragged out of the window carries what a copy does. A picture is not dragged: all it
// could carry is the page's private address for it.
function onDragStart(event) {
  const element = event.target.nodeType === Node.ELEMENT_NODE ? event.target : event.target.parentElement;
  if (!event.dataTransfer || !element || !article().contains(element)) return;
  if (element.closest('img') && document.getSelection().isCollapsed) {
    event.preventDefault();
    return;
  }
  const ranges = documentRanges(document.getSelection());
  if (!ranges.length) return;
  const { text, html } = copyFormats(ranges);
  event.dataTransfer.clearData();
  event.dataTransfer.setData('text/plain', text);
  event.dataTransfer.setData('text/html', html);
}

export function installSelectionCopy() {
  // After the document's own listeners, which may have answered the copy already.
  window.addEventListener('copy', onCopy);
  window.addEventListener('cut', onCopy);
  document.addEventListener('dragstart', onDragStart);
  document.addEventListener('selectionchange', narrowSelectAll);
}
