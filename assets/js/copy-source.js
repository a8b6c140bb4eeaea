// Copying the Markdown source of the document or of one section. The host reads
// the file again and answers each request by its id; the page only tells which
// heading (by position among all headings it shows) and how many it sees.

import { post } from './host.js';
import { t } from './i18n.js';

const MAX_REQUEST_ID = 0xffffffff;
const FORGET_AFTER_MS = 15000;

let nextRequestId = 1;
const pending = new Map();

export function requestCopy({ tabId, sectionIndex, headingCount, button }) {
  if (!tabId) return null;
  const requestId = nextRequestId;
  nextRequestId = nextRequestId >= MAX_REQUEST_ID ? 1 : nextRequestId + 1;
  const timer = setTimeout(() => finish(requestId, false), FORGET_AFTER_MS);
  pending.set(requestId, { button, timer });
  if (button) {
    button.setAttribute('aria-busy', 'true');
    button.classList.add('busy');
  }
  post(`copy-source|${requestId}|${tabId}|${sectionIndex}|${headingCount}`);
  return requestId;
}

// The answer to a request: a success is confirmed on the button that asked; a
// failure is explained by the notice the host sends after it.
export function finish(requestId, ok) {
  const request = pending.get(requestId);
  if (!request) return;
  pending.delete(requestId);
  clearTimeout(request.timer);
  const { button } = request;
  if (!button) return;
  button.removeAttribute('aria-busy');
  button.classList.remove('busy');
  if (!ok || !button.isConnected) return;
  button.classList.add('done');
  const icon = button.querySelector('use');
  const before = icon?.getAttribute('href');
  icon?.setAttribute('href', '#i-check');
  announce(t('copied'));
  setTimeout(() => {
    button.classList.remove('done');
    if (before) icon.setAttribute('href', before);
  }, 1600);
}

// "Copy source" is there to be pressed only while a document is shown and the host can copy it.
export function installCopyState() {
  const root = document.documentElement;
  const button = document.getElementById('copy-document');
  const update = () => {
    button.disabled = !root.classList.contains('can-copy') || root.dataset.view !== 'document';
  };
  new MutationObserver(update).observe(root, { attributes: true, attributeFilter: ['class', 'data-view'] });
  update();
}

function announce(text) {
  const live = document.getElementById('notices');
  const note = document.createElement('div');
  note.className = 'visually-hidden';
  note.setAttribute('role', 'status');
  note.textContent = text;
  live.append(note);
  setTimeout(() => note.remove(), 2000);
}
