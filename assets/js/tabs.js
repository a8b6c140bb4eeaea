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

// The path of an open tab, or null.
export function tabPath(id) {
  return tabs.find((tab) => tab.id === id)?.path ?? null;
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
  if (focusedId && focusTarget) focusTarget.focus({ preventScroll: true });
  fitStrip(list);
  if (listOpen()) fillList();
}

// Scrolls the strip alone: scrollIntoView would also move the document under the sticky toolbar,
// and the reader's place with it. The tab is brought fully into view, with a little of its
// neighbour beside it so that the reader sees there is more that way.
function reveal(list, tab) {
  if (!tab) return;
  const strip = list.getBoundingClientRect();
  const rect = tab.getBoundingClientRect();
  const margin = Math.min(REVEAL_MARGIN, Math.max(0, (strip.width - rect.width) / 2));
  if (rect.left < strip.left + margin) list.scrollLeft -= strip.left + margin - rect.left;
  else if (rect.right > strip.right - margin) list.scrollLeft += rect.right - (strip.right - margin);
}

const REVEAL_MARGIN = 32;

// After tabs or the window changed: the active tab in view, the list button there when some tabs
// are not, and the edges faded on the sides where tabs go on out of sight.
function fitStrip(list = strip()) {
  reveal(list, list.querySelector('.tab[aria-selected="true"]'));
  markEdges(list);
}

function markEdges(list) {
  const overflowing = list.scrollWidth > list.clientWidth + 1;
  list.classList.toggle('more-before', overflowing && list.scrollLeft > 1);
  list.classList.toggle('more-after', overflowing && list.scrollLeft + list.clientWidth < list.scrollWidth - 1);
  const button = document.getElementById('tab-list-button');
  if (button) button.hidden = !overflowing && !listOpen();
}

// The list of every open tab, for the ones out of sight: a click switches, the cross closes.
const listPanel = () => document.getElementById('tab-list');

function listOpen() {
  return listPanel()?.matches(':popover-open') ?? false;
}

function fillList() {
  const panel = listPanel();
  const focusedId = Number(document.activeElement?.closest?.('.tab-list-item')?.dataset.id) || 0;
  panel.replaceChildren(...tabs.map((tab) => {
    const item = document.createElement('div');
    item.className = 'tab-list-item';
    item.dataset.id = String(tab.id);
    const name = document.createElement('button');
    name.type = 'button';
    name.className = 'tab-list-name';
    name.setAttribute('role', 'menuitem');
    name.textContent = tab.name ?? '';
    name.title = tab.path ?? '';
    if (tab.id === activeId) name.setAttribute('aria-current', 'true');
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'tab-list-close';
    close.tabIndex = -1;
    close.setAttribute('aria-label', t('closeTab', { name: tab.name ?? '' }));
    close.title = close.getAttribute('aria-label');
    close.innerHTML = '<svg class="icon" aria-hidden="true"><use href="#i-close"/></svg>';
    item.append(name, close);
    return item;
  }));
  if (!tabs.length) {
    panel.hidePopover();
    return;
  }
  const focus = panel.querySelector(`.tab-list-item[data-id="${focusedId}"] .tab-list-name`)
    ?? (focusedId ? panel.querySelector('.tab-list-name') : null);
  focus?.focus();
}

function installTabList() {
  const panel = listPanel();
  const button = document.getElementById('tab-list-button');
  panel.addEventListener('beforetoggle', (event) => {
    if (event.newState === 'open') fillList();
  });
  panel.addEventListener('toggle', (event) => {
    button.setAttribute('aria-expanded', String(event.newState === 'open'));
    if (event.newState === 'open') {
      const current = panel.querySelector('[aria-current]') ?? panel.querySelector('.tab-list-name');
      current?.focus();
      current?.scrollIntoView({ block: 'nearest' });
    } else {
      markEdges(strip());
    }
  });
  panel.addEventListener('click', (event) => {
    const item = event.target.closest('.tab-list-item');
    if (!item) return;
    const id = Number(item.dataset.id);
    if (event.target.closest('.tab-list-close')) {
      // The list stays open for the next one; it is drawn again when the host's new list comes.
      item.querySelector('.tab-list-name').focus();
      closeTab(id);
    } else {
      panel.hidePopover();
      activateTab(id);
    }
  });
  panel.addEventListener('keydown', (event) => {
    const names = [...panel.querySelectorAll('.tab-list-name')];
    const index = names.indexOf(document.activeElement);
    const moves = { ArrowDown: index + 1, ArrowUp: index - 1, Home: 0, End: names.length - 1 };
    if (event.key in moves && names.length) {
      names[(moves[event.key] + names.length) % names.length].focus();
    } else if (event.key === 'Delete' && index >= 0) {
      closeTab(Number(names[index].closest('.tab-list-item').dataset.id));
    } else {
      return;
    }
    event.preventDefault();
  });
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
  all[index].focus({ preventScroll: true });
  reveal(strip(), all[index]);
}

export function installTabStrip() {
  const list = strip();
  installTabList();
  new ResizeObserver(() => fitStrip(list)).observe(list);
  list.addEventListener('scroll', () => markEdges(list), { passive: true });
  // A mouse wheel turned over the strip moves along it.
  list.addEventListener('wheel', (event) => {
    if (event.ctrlKey || Math.abs(event.deltaX) >= Math.abs(event.deltaY)) return;
    event.preventDefault();
    list.scrollLeft += event.deltaY;
  }, { passive: false });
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
    if (listOpen()) fillList();
    for (const close of list.querySelectorAll('.tab-close')) {
      close.setAttribute('aria-label', t('closeTab', { name: close.dataset.name }));
      close.title = close.getAttribute('aria-label');
    }
  });
}
