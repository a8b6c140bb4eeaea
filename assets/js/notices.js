// Transient notices from the host, styled by tone and announced to screen readers.

import { t } from './i18n.js';

const TONES = ['info', 'warning', 'error'];
const LIFETIME_MS = { info: 6000, warning: 9000, error: 12000 };
const MAX_SHOWN = 3;

export function showNotice(message, tone) {
  const kind = TONES.includes(tone) ? tone : 'info';
  const container = document.getElementById('notices');
  const notice = document.createElement('div');
  notice.className = `notice tone-${kind}`;
  notice.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  notice.innerHTML = `<svg class="icon" aria-hidden="true"><use href="#${kind === 'info' ? 'i-info' : 'i-warning'}"/></svg>`
    + '<p class="notice-text"></p><button type="button" class="icon-button small notice-close">'
    + '<svg class="icon"><use href="#i-close"/></svg></button>';
  notice.querySelector('.notice-text').textContent = message;
  const close = notice.querySelector('.notice-close');
  close.setAttribute('aria-label', t('dismiss'));
  close.title = t('dismiss');
  close.addEventListener('click', () => notice.remove());
  container.append(notice);
  while (container.children.length > MAX_SHOWN) container.firstElementChild.remove();

  let timer = 0;
  const arm = () => { timer = setTimeout(() => notice.remove(), LIFETIME_MS[kind]); };
  const hold = () => clearTimeout(timer);
  notice.addEventListener('mouseenter', hold);
  notice.addEventListener('focusin', hold);
  notice.addEventListener('mouseleave', arm);
  notice.addEventListener('focusout', arm);
  arm();
  return notice;
}
