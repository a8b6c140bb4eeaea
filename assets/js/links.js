// Links in a document never navigate. A click asks the host to follow the target
// exactly as the document wrote it; Ctrl+click, middle click and the context menu's
// "Open in new tab" ask for a new tab; "#" targets scroll within the page.
//
// A link keeps its target in data-href, not href: the browser would show it on hover,
// and print it, resolved against the page's private host. The status line shows the
// target as the reader knows it instead: a document's relative path, a web address.

import { post } from './host.js';
import { linkFollowed, jumpStarts } from './back.js';
import { copyText } from './clipboard.js';

const EXTERNAL = /^(?:https?:|mailto:)/i;

let jumpTo = () => false;
let expectFragment = () => {};
let menuLink = null;

function followLink(href, newTab) {
  if (href.startsWith('#')) {
    const jumped = jumpStarts();
    if (jumpTo(href.slice(1))) jumped();
    return;
  }
  // A link into another document may name a section to land on once it arrives.
  const hash = href.indexOf('#');
  const local = !EXTERNAL.test(href);
  if (local) linkFollowed(hash > 0);
  post(`${newTab ? 'open-link-tab' : 'open-link'}|${href}`);
  expectFragment(local && hash > 0 ? href.slice(hash + 1) : null);
}

function linkOf(event, article) {
  const link = event.target.closest?.('a[data-href]');
  return link && article.contains(link) ? link : null;
}

const targetOf = (link) => link.dataset.href ?? '';

// Before a piece of a document enters the page.
export function prepareLinks(root) {
  for (const link of root.querySelectorAll('a[href]')) {
    link.dataset.href = link.getAttribute('href');
    link.removeAttribute('href');
    link.setAttribute('role', 'link');
    if (!link.hasAttribute('tabindex')) link.tabIndex = 0;
  }
}

function statusText(href) {
  if (EXTERNAL.test(href) || href.startsWith('#')) return href;
  try {
    return decodeURI(href);
  } catch {
    return href;
  }
}

// The address a copied link carries: a web or mail address in its full form, any other target as
// the document wrote it, so that it still leads to the same file from beside the document.
export function linkAddress(href) {
  if (!EXTERNAL.test(href)) return href;
  try {
    return new URL(href).href;
  } catch {
    return href;
  }
}

function showStatus(link) {
  const status = document.getElementById('link-status');
  if (!link) {
    status.hidden = true;
    return;
  }
  status.textContent = statusText(targetOf(link));
  status.hidden = false;
}

export function installLinks(article, { jump, pendingFragment }) {
  jumpTo = jump;
  expectFragment = pendingFragment;
  article.addEventListener('click', (event) => {
    const link = linkOf(event, article);
    if (!link) return;
    event.preventDefault();
    followLink(targetOf(link), event.ctrlKey || event.metaKey || event.shiftKey);
  });
  // Without href the browser does not turn Enter on a link into a click.
  article.addEventListener('keydown', (event) => {
    const link = linkOf(event, article);
    if (!link || event.key !== 'Enter' || event.altKey) return;
    event.preventDefault();
    followLink(targetOf(link), event.ctrlKey || event.metaKey || event.shiftKey);
  });
  article.addEventListener('mouseover', (event) => showStatus(linkOf(event, article)));
  article.addEventListener('mouseleave', () => showStatus(null));
  article.addEventListener('focusin', (event) => showStatus(linkOf(event, article)));
  article.addEventListener('focusout', () => showStatus(null));
  // Middle button: no autoscroll, and a new tab on release.
  article.addEventListener('mousedown', (event) => {
    if (event.button === 1 && linkOf(event, article)) event.preventDefault();
  });
  article.addEventListener('auxclick', (event) => {
    const link = linkOf(event, article);
    if (!link || event.button !== 1) return;
    event.preventDefault();
    followLink(targetOf(link), true);
  });
  article.addEventListener('contextmenu', (event) => {
    const link = linkOf(event, article);
    if (!link) return;
    event.preventDefault();
    openMenu(link, event);
  });
  installMenu();
}

function openMenu(link, event) {
  const menu = document.getElementById('link-menu');
  menuLink = link;
  menu.querySelector('[data-action="open-tab"]').hidden = targetOf(link).startsWith('#');
  menu.hidden = false;
  const fromKeyboard = event.clientX === 0 && event.clientY === 0;
  const anchor = fromKeyboard ? link.getBoundingClientRect() : { left: event.clientX, bottom: event.clientY };
  const width = menu.offsetWidth;
  const height = menu.offsetHeight;
  menu.style.left = `${Math.min(anchor.left, window.innerWidth - width - 8)}px`;
  menu.style.top = `${Math.min(anchor.bottom + 2, window.innerHeight - height - 8)}px`;
  menu.querySelector('button:not([hidden])').focus();
}

export function closeMenu() {
  const menu = document.getElementById('link-menu');
  if (menu.hidden) return;
  menu.hidden = true;
  menuLink?.focus({ preventScroll: true });
  menuLink = null;
}

function installMenu() {
  const menu = document.getElementById('link-menu');
  menu.addEventListener('click', (event) => {
    const item = event.target.closest('button[data-action]');
    if (!item || !menuLink) return;
    event.preventDefault();
    const href = targetOf(menuLink);
    closeMenu();
    if (item.dataset.action === 'copy') copyText(linkAddress(href));
    else followLink(href, item.dataset.action === 'open-tab');
  });
  menu.addEventListener('keydown', (event) => {
    const items = [...menu.querySelectorAll('button:not([hidden])')];
    const index = items.indexOf(document.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      items[(index + (event.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length].focus();
    } else if (event.key === 'Escape' || event.key === 'Tab') {
      event.preventDefault();
      closeMenu();
    }
  });
  document.addEventListener('pointerdown', (event) => {
    if (!menu.contains(event.target)) closeMenu();
  }, true);
  window.addEventListener('blur', closeMenu);
  window.addEventListener('scroll', closeMenu, { passive: true });
}
