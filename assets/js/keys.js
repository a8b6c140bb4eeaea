// Keyboard shortcuts. The web view's own accelerator keys are off, so the page
// provides reading, zoom, tab and find keys itself and tells the host what to do.

import { post } from './host.js';
import { zoom } from './settings.js';
import { activeTabId, closeTab, activateNeighbour, activateByNumber } from './tabs.js';
import { openFind, closeFind, findStep, isFindOpen } from './find.js';
import { toggleOutline } from './outline.js';
import { closeMenu } from './links.js';
import { goBack, goForward } from './back.js';
import { selectDocument, isEditable } from './copy-selection.js';

const WHEEL_STEP = 100;

function command(event) {
  const ctrl = event.ctrlKey || event.metaKey;
  const { key, shiftKey: shift, altKey: alt } = event;
  if (alt) {
    if (ctrl || shift) return null;
    if (key === 'ArrowLeft') return goBack;
    return key === 'ArrowRight' ? goForward : null;
  }
  if (key === 'BrowserBack') return goBack;
  if (key === 'BrowserForward') return goForward;
  if (key === 'F5' && !shift) return () => post('reload');
  if (key === 'F3') return () => findStep(shift ? -1 : 1);
  if (key === 'Escape' && isFindOpen()) return closeFind;
  if (!ctrl) return null;
  const lower = key.length === 1 ? key.toLowerCase() : key;
  if (lower === 'r' && !shift) return () => post('reload');
  if (lower === 'o' && !shift) return () => post('open-file');
  if (lower === 'o' && shift) return toggleOutline;
  if (lower === 'f' && !shift) return openFind;
  // The document, not the toolbar and outline around it; a text field keeps its own.
  if (lower === 'a' && !shift && !isEditable(event.target)) return selectDocument;
  if (lower === 'g') return () => findStep(shift ? -1 : 1);
  if (lower === 'w' && !shift) return () => closeTab(activeTabId());
  if (lower === 'p' && !shift) return () => window.print();
  if (key === '=' || key === '+') return () => zoom('in');
  if (key === '-' || key === '_') return () => zoom('out');
  if (key === '0' && !shift) return () => zoom('reset');
  if (key === 'Tab') return () => activateNeighbour(shift ? -1 : 1);
  if (key === 'PageDown' && !shift) return () => activateNeighbour(1);
  if (key === 'PageUp' && !shift) return () => activateNeighbour(-1);
  if (/^[1-9]$/.test(key) && !shift) return () => activateByNumber(Number(key));
  return null;
}

export function installKeys() {
  window.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const action = command(event);
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    closeMenu();
    action();
  }, true);

  // Ctrl+wheel zooms a step per notch; touchpads send many small deltas.
  let wheel = 0;
  window.addEventListener('wheel', (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault();
    wheel += event.deltaY;
    if (Math.abs(wheel) < WHEEL_STEP) return;
    zoom(wheel < 0 ? 'in' : 'out');
    wheel = 0;
  }, { passive: false });
}
