// Draws Mermaid diagrams near the view, in colours taken from the current theme.
// A diagram that cannot be drawn keeps its source on screen with the reason.

import { registerRenderer, invalidate } from './lazy.js';
import { loadMermaid } from './vendor.js';
import { t } from './i18n.js';
import { drawnFor, keepDrawn } from './drawn.js';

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
    maxTextSize: 200000,
  });
}

// A diagram drawn before in the same colours, or one that failed before, is shown at once.
function reuse(figure) {
  const drawn = drawnFor(drawnKey(figure.dataset.source ?? ''));
  if (drawn === undefined) return false;
  if (drawn.svg !== undefined) showDiagram(figure, drawn.svg);
  else showFailure(figure, drawn.failure);
  return true;
}

registerRenderer('mermaid', async (figure) => {
  const source = figure.dataset.source ?? '';
  const key = drawnKey(source);
  figure.dataset.state = 'rendering';
  let svg;
  const id = `mermaid-${nextId++}`;
  try {
    const mermaid = await loadMermaid();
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
  keepDrawn(key, { svg });
  if (figure.isConnected) showDiagram(figure, svg);
}, reuse);

function showDiagram(figure, svg) {
  figure.querySelector('.diagram-error')?.remove();
  figure.querySelector('.diagram-svg')?.remove();
  const holder = document.createElement('div');
  holder.className = 'diagram-svg';
  holder.innerHTML = svg;
  figure.prepend(holder);
  figure.dataset.state = 'done';
}

function showFailure(figure, failure) {
  figure.querySelector('.diagram-svg')?.remove();
  let note = figure.querySelector('.diagram-error');
  if (!note) {
    note = document.createElement('p');
    note.className = 'diagram-error';
    figure.prepend(note);
  }
  const detail = failure.split('\n').slice(0, 6).join('\n');
  note.textContent = `${t('diagramError')} ${detail}`.trim();
  figure.dataset.state = 'error';
}

// After a theme change every diagram is drawn again in the new colours, those in
// view first and the rest when they come near it.
export function redrawDiagrams(root) {
  configuredFor = '';
  invalidate(root.querySelectorAll('figure.diagram[data-state]'));
}
