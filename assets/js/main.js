// The reader page: wires the parts together and speaks with the host.

import { post, onHostMessage } from './host.js';
import { setLanguage, normalizeLocaleName } from './i18n.js';
import { settings, applyTheme, applyWidth, applyZoom, applyLanguage, installSettingsControls, onThemeChange } from './settings.js';
import { renderTabs, installTabStrip, tabIds } from './tabs.js';
import { installOutline } from './outline.js';
import { installFind } from './find.js';
import { installLinks } from './links.js';
import { installKeys } from './keys.js';
import { installCodeCopy } from './code.js';
import './math.js';
import { showNotice } from './notices.js';
import { requestCopy, finish, installCopyState } from './copy-source.js';
import * as view from './view.js';
import { installBack, linkFailed } from './back.js';
import { installSelectionCopy } from './copy-selection.js';

const root = document.documentElement;
const article = document.getElementById('document');

function handle(message) {
  switch (message.type) {
    case 'host':
      root.classList.toggle('can-copy', message.copySource === true);
      document.getElementById('tabstrip').hidden = message.tabs !== true;
      document.getElementById('chrome-title').hidden = message.tabs === true;
      applyZoom(message.zoom);
      applyWidth(message.width);
      applyLanguage(message.language, message.systemLanguage);
      break;
    case 'tabs':
      renderTabs(message);
      view.forgetClosedTabs(tabIds());
      if (view.viewFollows(message)) {
        view.unsettle();
        return;
      }
      break;
    case 'document':
      view.showDocument(message);
      return;
    case 'error':
      view.showError(message);
      return;
    case 'empty':
      view.showEmpty(message);
      return;
    case 'status':
      // A notice after a followed link means that link's document is not coming.
      view.clearPendingFragment();
      linkFailed();
      showNotice(String(message.message ?? ''), message.tone);
      break;
    case 'copied':
      finish(Number(message.requestId), message.ok === true);
      return;
    case 'zoom':
      applyZoom(message.percent);
      break;
    case 'theme':
      applyTheme(settings.theme);
      break;
    default:
      return;
  }
  view.settle(view.unsettle());
}

function copySection(sectionIndex, button) {
  if (!root.classList.contains('can-copy')) return;
  requestCopy({
    tabId: view.shownTabId(),
    sectionIndex,
    headingCount: sectionIndex < 0 ? 0 : view.headingCount(),
    button,
  });
}

function install() {
  setLanguage(normalizeLocaleName(new URLSearchParams(location.search).get('lang') ?? navigator.language));
  applyTheme('system');
  applyWidth('narrow');
  installSettingsControls();
  installTabStrip();
  installOutline({ jump: view.jumpToHeading, copy: copySection });
  installFind(article);
  installLinks(article, { jump: view.jumpToFragment, pendingFragment: view.setPendingFragment });
  installCodeCopy(article);
  installKeys();
  installBack({ place: view.currentPlace, returnToPlace: view.returnToPlace });
  installSelectionCopy();
  installCopyState();
  view.installView();
  onThemeChange(view.redrawForTheme);

  for (const id of ['open-button', 'empty-open', 'error-open']) {
    document.getElementById(id).addEventListener('click', () => post('open-file'));
  }
  for (const id of ['reload-button', 'error-reload']) {
    document.getElementById(id).addEventListener('click', () => post('reload'));
  }

  onHostMessage(handle);
  post('ready');
  // Restored from the back-forward cache: whatever the host sent meanwhile is lost.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) post('ready');
  });
}

install();
