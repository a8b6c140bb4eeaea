// Draws Mermaid diagrams near the view, one at a time, in colours taken from the current theme.
// A diagram that cannot be drawn keeps its source on screen with the reason; one too large to
// draw in reasonable time and memory is never handed to the library and says so.

import { registerRenderer, invalidate } from './lazy.js';
import { loadMermaid } from './vendor.js';
import { t } from './i18n.js';
import { drawnFor, keepDrawn } from './drawn.js';
import { estimate, noteCost, MAX_SOURCE_CHARS, MAX_EDGES } from './diagram-budget.js';
import { keepInPage, forget, hasRoom } from './diagram-store.js';

let configuredFor = '';
let nextId = 1;

function themeVariables() {
  const style = getComputedStyle(document.documentElement);
  const read = (name) => style.getPropertyValue(name).trim();
  return {
    darkMode: read('--diagram-dark') === '1',
    background: read('--bg'),
    fontFamily: read('--font-diagram'),
    fontSize: '15px',
    primaryColor: read('--diagram-node'),
    primaryBorderColor: read('--diagram-border'),
    primaryTextColor: read('--diagram-text'),
    secondaryColor: read('--diagram-secondary'),
    secondaryBorderColor: read('--diagram-border'),
    secondaryTextColor: read('--diagram-text'),
    tertiaryColor: read('--diagram-tertiary'),
    tertiaryBorderColor: read('--diagram-border'),
    tertiaryTextColor: read('--diagram-text'),
    lineColor: read('--diagram-line'),
    textColor: read('--diagram-text'),
    mainBkg: read('--diagram-node'),
    nodeBorder: read('--diagram-border'),
    clusterBkg: read('--diagram-tertiary'),
    clusterBorder: read('--diagram-border'),
    titleColor: read('--diagram-text'),
    edgeLabelBackground: read('--bg'),
    noteBkgColor: read('--diagram-note'),
    noteTextColor: read('--diagram-text'),
    noteBorderColor: read('--diagram-border'),
    actorBkg: read('--diagram-node'),
    actorBorder: read('--diagram-border'),
    actorTextColor: read('--diagram-text'),
    signalColor: read('--diagram-line'),
    signalTextColor: read('--diagram-text'),
    labelBoxBkgColor: read('--diagram-node'),
    labelTextColor: read('--diagram-text'),
  };
}

const themeKey = () => `${document.documentElement.dataset.theme}|${document.documentElement.lang}`;
const drawnKey = (source) => `mermaid|${themeKey()}|${source}`;

function configure(mermaid) {
  const key = themeKey();
  if (key === configuredFor) return;
  configuredFor = key;
  const variables = themeVariables();
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: 'strict',
    theme: 'base',
    themeVariables: variables,
    fontFamily: variables.fontFamily,
    suppressErrorRendering: true,
    maxTextSize: MAX_SOURCE_CHARS,
    maxEdges: MAX_EDGES,
  });
}

// A diagram drawn before in the same colours, or one that failed before, is shown at once; so is
// the refusal of one too large. While a view is built, a stored drawing is shown only where the
// page has room for it, and the others wait to come near the view.
function reuse(figure, building = true) {
  const source = figure.dataset.source ?? '';
  if (!estimate(source).ok) {
    showRefusal(figure);
    return true;
  }
  const drawn = drawnFor(drawnKey(source));
  if (drawn === undefined) return false;
  if (drawn.svg === undefined) showFailure(figure, drawn.failure);
  else if (!building || hasRoom(drawn.svg.length)) showDiagram(figure, drawn.svg);
  else return false;
  return true;
}

// Reading the library's script is a long task of its own: the first drawing waits for the next
// task rather than adding to it.
let libraryReady = false;

async function library() {
  const mermaid = await loadMermaid();
  if (!libraryReady) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    libraryReady = true;
  }
  return mermaid;
}

// One drawing at a time: the library keeps state between the steps of a drawing.
let drawing = Promise.resolve();

registerRenderer('mermaid', (figure) => {
  const next = drawing.then(() => draw(figure));
  drawing = next.catch(() => {});
  return next;
}, (figure) => reuse(figure), { heavy: true });

async function draw(figure) {
  // Given up: its view was replaced while it waited for the drawing before it.
  if (!figure.isConnected) return;
  if (reuse(figure, false)) return;
  const source = figure.dataset.source ?? '';
  const key = drawnKey(source);
  const cost = estimate(source);
  // A drawing made again (in a new theme's colours) stays in place until its successor replaces
  // it in one step: the source never shows and nothing below it moves.
  if (!figure.querySelector('.diagram-svg')) figure.dataset.state = 'rendering';
  let svg;
  const id = `mermaid-${nextId++}`;
  const started = performance.now();
  try {
    const mermaid = await library();
    configure(mermaid);
    ({ svg } = await mermaid.render(id, source));
  } catch (error) {
    document.getElementById(id)?.remove();
    document.getElementById(`d${id}`)?.remove();
    const failure = String(error?.message ?? error ?? '');
    keepDrawn(key, { failure });
    if (figure.isConnected) showFailure(figure, failure);
    return;
  }
  noteCost(cost.kind, cost.items, performance.now() - started);
  keepDrawn(key, { svg });
  if (figure.isConnected) showDiagram(figure, svg);
}

function showDiagram(figure, svg) {
  figure.querySelector('.diagram-error')?.remove();
  figure.querySelector('.diagram-svg')?.remove();
  figure.style.removeProperty('height');
  const holder = document.createElement('div');
  holder.className = 'diagram-svg';
  holder.innerHTML = svg;
  figure.prepend(holder);
  figure.dataset.state = 'done';
  keepInPage(figure, svg.length);
}

function showFailure(figure, failure) {
  const detail = failure.split('\n').slice(0, 6).join('\n');
  showNote(figure, `${t('diagramError')} ${detail}`.trim(), 'error');
}

// Too large to draw: the source stays, with one sentence that says why (in the language of the
// moment, since the sentence is written again on a change of language).
function showRefusal(figure) {
  showNote(figure, t('diagramTooLarge'), 'refused');
  figure.querySelector('.diagram-error').dataset.i18n = 'diagramTooLarge';
}

function showNote(figure, text, state) {
  forget(figure);
  figure.querySelector('.diagram-svg')?.remove();
  figure.style.removeProperty('height');
  let note = figure.querySelector('.diagram-error');
  if (!note) {
    note = document.createElement('p');
    note.className = 'diagram-error';
    figure.prepend(note);
  }
  delete note.dataset.i18n;
  note.textContent = text;
  figure.dataset.state = state;
}

// After a theme change every diagram is drawn again in the new colours, those in
// view first and the rest when they come near it.
export function redrawDiagrams(root) {
  configuredFor = '';
  invalidate(root.querySelectorAll('figure.diagram[data-state]'));
}
