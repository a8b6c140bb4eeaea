// The tab strip, built on the tabs pattern: one tab in the Tab order, arrow keys
// move between tabs, Enter or Space activates, Delete closes.

import { post } from './host.js';
import { t, onLanguageChange } from './i18n.js';

const strip = () => document.getElementById('tabstrip');
let tabs = [];
let activeId = 0;

export function activeTabId() {
  return activeId;
}

export function tabIds() {
  return tabs.map((tab) => tab.id);
}

function activateTab(id) {
  if (id && id !== activeId) post(`tab-activate|${id}`);
}

export function closeTab(id) {
  if (id) post(`tab-close|${id}`);
}

// Ctrl+Tab and friends: the neighbour of the active tab, wrapping around.
export function activateNeighbour(step) {
  if (tabs.length < 2) return;
  const index = Math.max(0, tabs.findIndex((tab) => tab.id === activeId));
  activateTab(tabs[(index + step + tabs.length) % tabs.length].id);
}

// Ctrl+1..8 pick a tab by position; Ctrl+9 is always the last one.
export function activateByNumber(number) {
  const tab = number === 9 ? tabs.at(-1) : tabs[number - 1];
  if (tab) activateTab(tab.id);
}

export function renderTabs(message) {
  tabs = Array.isArray(message.tabs) ? message.tabs.filter((tab) => tab && Number.isFinite(tab.id)) : [];
  activeId = Number(message.active) || 0;
  const focusedId = Number(document.activeElement?.closest?.('.tab')?.dataset.id) || 0;
  const list = strip();
  list.replaceChildren(...tabs.map(renderTab));
  const focusTarget = list.querySelector(`.tab[data-id="${focusedId}"]`) ?? list.querySelector('.tab[aria-selected="true"]');
  if (focusedId && focusTarget) focusTarget.focus();
  revealSelected(list);
}

// Scrolls the strip alone: scrollIntoView would also move the document under the sticky toolbar,
// and the reader's place with it.
function revealSelected(list) {
  const tab = list.querySelector('.tab[aria-selected="true"]');
  if (!tab) return;
  const strip = list.getBoundingClientRect();
  const rect = tab.getBoundingClientRect();
  if (rect.left < strip.left) list.scrollLeft -= strip.left - rect.left;
  else if (rect.right > strip.right) list.scrollLeft += Math.min(rect.right - strip.right, rect.left - strip.left);
}

function renderTab(tab) {
  const selected = tab.id === activeId;
  const element = document.createElement('div');
  element.className = 'tab';
  element.id = `tab-${tab.id}`;
  element.dataset.id = String(tab.id);
  element.setAttribute('role', 'tab');
  element.setAttribute('aria-selected', String(selected));
  element.setAttribute('aria-controls', 'document-panel');
  element.tabIndex = selected || (!activeId && tab === tabs[0]) ? 0 : -1;
  element.title = tab.path ?? '';
  const name = document.createElement('span');
  name.className = 'tab-name';
  name.textContent = tab.name ?? '';
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'tab-close';
  close.tabIndex = -1;
  close.dataset.name = tab.name ?? '';
  close.setAttribute('aria-label', t('closeTab', { name: tab.name ?? '' }));
  close.title = close.getAttribute('aria-label');
  close.innerHTML = '<svg class="icon" aria-hidden="true"><use href="#i-close"/></svg>';
  element.append(name, close);
  return element;
}

function moveFocus(from, step) {
  const all = [...strip().querySelectorAll('.tab')];
  if (!all.length) return;
  let index = all.indexOf(from);
  if (step === 'first') index = 0;
  else if (step === 'last') index = all.length - 1;
  else index = (index + step + all.length) % all.length;
  for (const tab of all) tab.tabIndex = -1;
  all[index].tabIndex = 0;
  all[index].focus();
  all[index].scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

export function installTabStrip() {
  const list = strip();
  list.addEventListener('click', (event) => {
    const tab = event.target.closest('.tab');
    if (!tab) return;
    event.preventDefault();
    const id = Number(tab.dataset.id);
    if (event.target.closest('.tab-close')) closeTab(id);
    else activateTab(id);
  });
  list.addEventListener('mousedown', (event) => {
    if (event.button === 1) event.preventDefault();
  });
  list.addEventListener('auxclick', (event) => {
    const tab = event.target.closest('.tab');
    if (!tab || event.button !== 1) return;
    event.preventDefault();
    closeTab(Number(tab.dataset.id));
  });
  list.addEventListener('keydown', (event) => {
    const tab = event.target.closest('.tab');
    if (!tab || event.ctrlKey || event.altKey || event.metaKey) return;
    const moves = { ArrowLeft: -1, ArrowRight: 1, Home: 'first', End: 'last' };
    if (event.key in moves) {
      moveFocus(tab, moves[event.key]);
    } else if (event.key === 'Enter' || event.key === ' ') {
      activateTab(Number(tab.dataset.id));
    } else if (event.key === 'Delete') {
      closeTab(Number(tab.dataset.id));
    } else {
      return;
    }
    event.preventDefault();
  });
  onLanguageChange(() => {
    for (const close of list.querySelectorAll('.tab-close')) {
      close.setAttribute('aria-label', t('closeTab', { name: close.dataset.name }));
      close.title = close.getAttribute('aria-label');
    }
  });
}
