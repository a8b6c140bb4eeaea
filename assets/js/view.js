// What the main area shows: a document, a tab's error, or the empty view. Keeps
// the reading place across refreshes and tab switches, lands on the section a
// followed link named, and marks the root "settled" once the view is complete.

import * as lazy from './lazy.js';
import { prepareChunk, fragmentChunks, deferredPieces, isLargeDocument, hasCjk, documentLanguage } from './prepare.js';
import { deferPiece } from './deferred.js';
import { AnchorIndex } from './anchors.js';
import { noteHeadings, notedAnchors, isNoted, headingElement } from './noted-headings.js';
import { capturePosition, restorePosition } from './position.js';
import { applyTheme, setPlaceKeeper } from './settings.js';
import { setHeadings, updateCurrent } from './outline.js';
import { refreshFind } from './find.js';
import { t, currentLanguage, onLanguageChange, translateTree } from './i18n.js';
import { redrawDiagrams } from './diagrams.js';
import { startMathBudget } from './math.js';
import { prepareLinks } from './links.js';
import * as back from './back.js';
import { noteBlocks, matchBlocks, keptElements, replaceChildrenKeeping } from './keep.js';
import { keepView, takeView, dropView, forgetClosedViews } from './kept-views.js';
import { viewDropped, tabClosed, collectIfWorthIt } from './memory.js';

const article = () => document.getElementById('document');

const state = {
  view: 'none',
  tabId: 0,
  path: '',
  anchors: null,
  headings: [],
  // tab id -> { path, place }: where each tab was left.
  places: new Map(),
  // The section named by the last followed link, until its document arrives.
  pendingFragment: null,
  allowedRemoteImages: new Set(),
  // The length of the shown document's markup, and whether all of it is in the article.
  size: 0,
  complete: false,
};

let settleGeneration = 0;

export function shownTabId() {
  return state.view === 'document' ? state.tabId : 0;
}

export function headingCount() {
  return state.view === 'document' ? state.headings.length : 0;
}

export function setPendingFragment(fragment) {
  state.pendingFragment = fragment;
}

export function clearPendingFragment() {
  state.pendingFragment = null;
}

function showOnly(view) {
  state.view = view;
  article().hidden = view !== 'document';
  document.getElementById('error-view').hidden = view !== 'error';
  document.getElementById('empty-view').hidden = view !== 'empty';
  document.documentElement.dataset.view = view;
  if (view !== 'document') document.getElementById('remote-images').hidden = true;
}

function rememberPlace() {
  if (state.view !== 'document') return;
  state.places.set(state.tabId, { path: state.path, place: capturePosition(article()) });
}

const drawnLook = () => `${document.documentElement.dataset.theme}|${document.documentElement.lang}`;

// The shown document's view, complete, is kept as its tab is left for another; any other is let go.
function keepLeavingView(nextTabId) {
  if (state.view !== 'document') return;
  if (state.tabId === nextTabId || !state.complete) {
    viewDropped(state.size);
    return;
  }
  const element = article();
  keepView({
    tabId: state.tabId,
    path: state.path,
    size: state.size,
    nodes: [...element.childNodes],
    anchors: state.anchors,
    headings: state.headings,
    place: capturePosition(element),
    lang: element.getAttribute('lang'),
    label: element.getAttribute('aria-label'),
    title: document.getElementById('chrome-title').textContent,
    drawn: drawnLook(),
  });
}

// A tab left a moment ago comes back as it was, at once; the message that brought it then
// refreshes it. The view shown until now has been kept already. Says whether it did.
function reviveView(tabId, path) {
  const kept = takeView(tabId, path);
  if (!kept) return false;
  rememberPlace();
  lazy.reset();
  const element = article();
  element.classList.remove('loading');
  element.replaceChildren(...kept.nodes);
  if (kept.lang) element.lang = kept.lang;
  else element.removeAttribute('lang');
  element.setAttribute('aria-label', kept.label ?? '');
  document.getElementById('chrome-title').textContent = kept.title;
  Object.assign(state, { tabId, path, anchors: kept.anchors, headings: kept.headings, size: kept.size, complete: true });
  showOnly('document');
  if (kept.drawn !== drawnLook()) {
    translateTree(element);
    redrawDiagrams(element);
  }
  lazy.observe(element.querySelectorAll('[data-lazy]'));
  restorePosition(element, kept.place);
  setHeadings(kept.headings);
  return true;
}

// Large documents are built in pieces so the first screen paints at once: a new
// document appears piece by piece; one that must open at a remembered place or a
// section is built aside, while the old view stays, and then swapped in whole.
// The first piece is several screens of text at any width and zoom; later pieces are small enough
// that a frame never waits long for one, and as many go into a slice as fit.
const FIRST_PIECE = 48 * 1024;
const NEXT_PIECE = 64 * 1024;
const ENORMOUS_PIECE = 4 * 1024 * 1024;
// Past this size only the first screen and the headings are built at once (long runs of headings
// only noted); the rest waits, in pieces of about this size, until it comes near the view.
const DEFERRED_DOCUMENT = 2 * 1024 * 1024;
const DEFERRED_PIECE = 64 * 1024;
// About the height of a heading with its margins, for a waiting run of headings.
const NOTED_HEADING_PX = 64;
// The build goes on in slices of about this long, each in a task of its own.
const BUILD_SLICE_MS = 30;
// A larger piece is one enormous block: a refresh builds it again, as telling it apart from the
// old one would cost about as much.
const KEPT_PIECE = 256 * 1024;
const REMOTE_IMAGE = /<img\s[^>]*\bsrc="(?:https?:)?\/\//gi;

let buildGeneration = 0;
let building = Promise.resolve();

// A view that replaces another at a place is shown in one step, with what is in sight drawn: the
// browser keeps painting the old view until the new one is ready, or this much time has passed.
const IN_SIGHT_BUDGET_MS = 1500;

function inOneStep(change) {
  if (!document.startViewTransition) return change();
  const transition = document.startViewTransition(change);
  transition.ready.catch(() => {});
  transition.finished.catch(() => {});
  return transition.updateCallbackDone.catch(() => {});
}

export function showDocument(message) {
  const generation = unsettle();
  const build = ++buildGeneration;
  const tabId = Number(message.tabId) || 0;
  const path = String(message.path ?? '');
  const html = String(message.html ?? '');
  const sameView = state.view === 'document' && state.tabId === tabId && state.path === path;
  // Small documents only: one past the deferred size waits in pieces that are built for their view.
  if (!sameView) {
    keepLeavingView(tabId);
    if (html.length <= DEFERRED_DOCUMENT) reviveView(tabId, path);
    else dropView(tabId);
  } else {
    viewDropped(state.size);
  }
  const refresh = state.view === 'document' && state.tabId === tabId && state.path === path;
  const refreshPlace = refresh ? capturePosition(article()) : null;
  const replaced = !refresh && state.tabId === tabId && (state.view === 'document' || state.view === 'error');
  const backPlace = back.documentArrives(tabId, path, replaced
    ? { path: state.path, place: state.view === 'document' ? capturePosition(article()) : null } : null);
  if (!refresh) rememberPlace();
  applyTheme(message.theme);

  const fragment = state.pendingFragment;
  state.pendingFragment = null;
  const saved = state.places.get(tabId);
  let landing = null;
  if (fragment !== null) landing = { fragment, place: refreshPlace };
  else if (refresh) landing = { place: refreshPlace };
  else if (backPlace) landing = { place: backPlace };
  else if (saved && saved.path === path) landing = { place: saved.place };

  const pieces = html.length > DEFERRED_DOCUMENT
    ? deferredPieces(html, FIRST_PIECE, DEFERRED_PIECE)
    : eagerPieces(fragmentChunks(html, FIRST_PIECE, NEXT_PIECE));
  const target = landing ? document.createDocumentFragment() : article();
  const result = { anchors: new AnchorIndex(), headings: [], lazy: [], remoteImages: 0, blocks: [] };
  // Whether CJK line breaks need joining is asked of each piece: a scan of the whole document costs
  // hundreds of milliseconds in the message's own task when it is hundreds of megabytes.
  const options = { baseUrl: message.documentBaseUrl, anchors: result.anchors, group: isLargeDocument(html) };
  const headingOptions = { ...options, group: false };
  // What waits in a built piece is built for the view it was made for, as a waiting piece is.
  options.later = (markup) => buildLater(markup, { wholeTables: true });
  headingOptions.later = options.later;
  const prepare = (markup, pieceOptions, topLevel = false) => {
    const prepared = prepareChunk(markup, { ...pieceOptions, joinCjk: hasCjk(markup) });
    // What a refresh keeps is drawn already: the rest is filled in from earlier drawings once the
    // blocks it keeps are known.
    const blocks = topLevel && markup.length <= KEPT_PIECE ? noteBlocks(prepared) : [];
    if (refresh && blocks.length) for (const block of blocks) result.blocks.push(block);
    else lazy.reuseDrawn(prepared.lazy);
    prepareLinks(prepared.fragment);
    translateTree(prepared.fragment);
    return prepared;
  };
  // A waiting piece is built for the view it was made for; remote images the reader has allowed
  // meanwhile load at once.
  const buildLater = (markup, more = {}) => {
    const prepared = prepare(markup, { ...options, ...more });
    if (state.allowedRemoteImages.has(path)) loadRemoteImages(prepared.fragment);
    return prepared;
  };
  let waitingPieces = 0;
  const addPiece = ({ markup, eager, heading, headings }) => {
    let items;
    if (headings) {
      // Its headings keep the anchors noted for them when the piece is built.
      let noted = [];
      const build = (source) => buildLater(source, { anchors: notedAnchors(noted, result.anchors) });
      const placeholder = deferPiece(markup, waitingPieces++, build, headings * NOTED_HEADING_PX);
      noted = noteHeadings(markup, placeholder, result.anchors);
      target.append(placeholder);
      for (const found of noted) result.headings.push(found);
      items = [placeholder];
    } else if (eager) {
      const prepared = prepare(markup, heading ? headingOptions : options, true);
      target.append(prepared.fragment);
      for (const found of prepared.headings) result.headings.push(found);
      result.remoteImages += prepared.remoteImages;
      items = prepared.lazy;
    } else {
      const placeholder = deferPiece(markup, waitingPieces++, buildLater);
      target.append(placeholder);
      result.remoteImages += markup.match(REMOTE_IMAGE)?.length ?? 0;
      items = [placeholder];
    }
    if (landing) result.lazy.push(items);
    else lazy.observe(items);
  };

  const show = () => {
    lazy.reset();
    startMathBudget();
    const element = article();
    element.classList.remove('loading');
    const language = documentLanguage(html, currentLanguage());
    if (language) element.lang = language;
    else element.removeAttribute('lang');
    element.setAttribute('aria-label', String(message.fileName ?? ''));
    document.getElementById('chrome-title').textContent = String(message.fileName ?? '');
    Object.assign(state, { tabId, path, anchors: result.anchors, headings: result.headings, size: html.length });
  };
  const land = () => {
    if (landing.fragment === undefined || !jumpToFragment(landing.fragment)) restorePosition(article(), landing.place);
  };
  const finish = async () => {
    if (landing) {
      const kept = refresh ? keepUnchanged(result, target) : null;
      const swap = () => {
        show();
        if (kept) replaceChildrenKeeping(article(), kept.nodes, kept.staying);
        else article().replaceChildren(target);
        showOnly('document');
        state.complete = true;
        for (const items of result.lazy) lazy.observe(items);
        land();
      };
      if (kept?.drawn) {
        // Nothing new waits to be drawn: the next frame shows the new view complete.
        swap();
      } else {
        await inOneStep(async () => {
          if (build !== buildGeneration) return;
          swap();
          await lazy.drawInSight(performance.now() + IN_SIGHT_BUDGET_MS);
          // Drawing changed heights above and around the place.
          if (build === buildGeneration) land();
        });
      }
      if (build !== buildGeneration) return;
    }
    state.complete = true;
    showRemoteImageNotice(result.remoteImages);
    setHeadings(result.headings);
    refreshFind();
  };

  if (!landing) {
    show();
    state.complete = false;
    article().replaceChildren();
    showOnly('document');
    window.scrollTo(0, 0);
  }
  // A piece that is one enormous block is built in a task of its own, apart from the message's.
  const first = pieces.next().value;
  const firstLater = first.markup.length > ENORMOUS_PIECE;
  if (!firstLater) addPiece(first);
  building = (async () => {
    if (firstLater) {
      await nextFrame();
      if (build !== buildGeneration) return;
      addPiece(first);
    }
    let sliceStart = -Infinity;
    for (let piece = pieces.next(); !piece.done; piece = pieces.next()) {
      if (performance.now() - sliceStart > BUILD_SLICE_MS) {
        // The old view stays while a long build goes on, dimmed to say that it is on its way out;
        // a refreshed view is not: most of it stays.
        if (landing && !refresh) article().classList.add('loading');
        await nextFrame();
        if (build !== buildGeneration) return;
        sliceStart = performance.now();
      }
      addPiece(piece.value);
    }
    if (build === buildGeneration) await finish();
  })();
  settle(generation);
}

// A refreshed view keeps the old view's blocks that did not change, with their headings and lazy
// elements; the new blocks take what was drawn before of the same source. Says which nodes make up
// the view, which old ones stay, and whether everything new is drawn already.
function keepUnchanged(result, target) {
  const pairs = matchBlocks(article(), result.blocks);
  const elements = keptElements(pairs);
  // Blocks of pieces too large to be noted took earlier drawings as they were built.
  lazy.reuseDrawn(result.blocks.filter((block) => !pairs.has(block.node)).flatMap((block) => block.lazy));
  const fresh = result.lazy.flat().filter((element) => !elements.has(element));
  const kept = (element) => elements.get(element) ?? element;
  result.headings = result.headings.map(kept);
  for (const heading of result.headings) if (!isNoted(heading)) result.anchors.replace(heading);
  result.lazy = result.lazy.map((items) => items.map(kept));
  return {
    nodes: [...target.childNodes].map((node) => pairs.get(node) ?? node),
    staying: new Set(pairs.values()),
    drawn: fresh.every(lazy.isDrawn),
  };
}

function* eagerPieces(markups) {
  for (const markup of markups) yield { markup, eager: true, heading: false };
}

// The error and empty views replace the document: any build in progress is
// abandoned, the place in the old document is kept, and the article is emptied.
function leaveDocument(message, view, tabId, path, title) {
  const generation = unsettle();
  buildGeneration += 1;
  keepLeavingView(tabId);
  if (tabId) dropView(tabId);
  rememberPlace();
  applyTheme(message.theme);
  lazy.reset();
  article().replaceChildren();
  Object.assign(state, { tabId, path, headings: [], anchors: null, pendingFragment: null, complete: false });
  back.otherViewShown(tabId, path);
  document.getElementById('chrome-title').textContent = title;
  showOnly(view);
  setHeadings([]);
  refreshFind();
  window.scrollTo(0, 0);
  settle(generation);
}

export function showError(message) {
  const fileName = String(message.fileName ?? '');
  const path = String(message.path ?? '');
  document.getElementById('error-file').textContent = fileName;
  document.getElementById('error-file').title = path;
  document.getElementById('error-message').textContent = String(message.message ?? '');
  leaveDocument(message, 'error', Number(message.tabId) || 0, path, fileName);
}

export function showEmpty(message) {
  leaveDocument(message, 'empty', 0, '', '');
}

// Whether a tab list names another active tab, or another file for it, than the view shows: the
// host sends that tab's view right after the list, so the page is not complete before it arrives.
export function viewFollows(message) {
  const active = Number(message.active) || 0;
  if (!active) return state.view !== 'empty';
  const tab = Array.isArray(message.tabs) ? message.tabs.find((entry) => entry?.id === active) : null;
  return state.view === 'none' || state.view === 'empty' || state.tabId !== active || String(tab?.path ?? '') !== state.path;
}

// Closed tabs take their remembered places with them.
export function forgetClosedTabs(openIds) {
  const open = new Set(openIds);
  const shown = state.view === 'document' || state.view === 'error' ? [state.tabId] : [];
  if ([...shown, ...state.places.keys()].some((id) => !open.has(id))) tabClosed();
  for (const id of state.places.keys()) if (!open.has(id)) state.places.delete(id);
  forgetClosedViews(openIds);
  back.forgetClosedTabs(openIds);
}

// Where the reader is now, for a step back to it.
export function currentPlace() {
  if (state.view !== 'document' && state.view !== 'error') return null;
  return { tabId: state.tabId, path: state.path, place: state.view === 'document' ? capturePosition(article()) : null };
}

export function returnToPlace(place) {
  if (state.view === 'document' && place) restorePosition(article(), place);
}

export function jumpToFragment(fragment) {
  if (state.view !== 'document') return false;
  if (fragment === '' || fragment.toLowerCase() === 'top') {
    window.scrollTo(0, 0);
    return true;
  }
  const heading = state.anchors?.find(fragment);
  if (!heading) return false;
  jumpToHeading(heading, { focus: true });
  return true;
}

// From the outline the focus stays there, so the reader can go on choosing.
export function jumpToHeading(wanted, { focus = false } = {}) {
  const heading = wanted && headingElement(wanted);
  if (!heading?.isConnected) return;
  heading.scrollIntoView({ block: 'start' });
  if (focus) {
    heading.tabIndex = -1;
    heading.focus({ preventScroll: true });
  }
  updateCurrent();
}

// Layout changes (zoom, width) keep the same text at the top of the view.
setPlaceKeeper((change) => {
  if (state.view !== 'document') {
    change();
    return;
  }
  const place = capturePosition(article());
  change();
  restorePosition(article(), place);
});

// Remote images stay unloaded until the reader allows them for this document.
function showRemoteImageNotice(count) {
  const notice = document.getElementById('remote-images');
  if (!count) {
    notice.hidden = true;
    return;
  }
  if (state.allowedRemoteImages.has(state.path)) {
    loadRemoteImages();
    return;
  }
  document.getElementById('remote-images-text').textContent = t('remoteImagesText', { count });
  notice.dataset.count = String(count);
  notice.hidden = false;
}

function loadRemoteImages(root = article()) {
  for (const img of root.querySelectorAll('img[data-remote-src]')) {
    img.src = img.dataset.remoteSrc;
    img.classList.remove('remote-image');
  }
  document.getElementById('remote-images').hidden = true;
}

export function installView() {
  document.getElementById('remote-images-load').addEventListener('click', () => {
    state.allowedRemoteImages.add(state.path);
    loadRemoteImages();
  });
  onLanguageChange(() => {
    const notice = document.getElementById('remote-images');
    if (!notice.hidden) {
      document.getElementById('remote-images-text').textContent = t('remoteImagesText', { count: notice.dataset.count });
    }
    if (state.view === 'document') translateTree(article());
  });
}

export function redrawForTheme() {
  if (state.view !== 'document') return;
  const generation = unsettle();
  redrawDiagrams(article());
  settle(generation);
}

// "Settled": the view is in place and what is in sight is fully drawn (diagrams,
// math, code colours, fonts, images). Any message that changes the view clears it.
export function unsettle() {
  settleGeneration += 1;
  delete document.documentElement.dataset.settled;
  return settleGeneration;
}

const IMAGE_WAIT_MS = 3000;

export async function settle(generation) {
  await building;
  await nextFrame();
  await nextFrame();
  do {
    await lazy.whenIdle();
    await nextFrame();
  } while (!lazy.isIdle());
  await document.fonts.ready;
  await imagesInView();
  // Before the first view nothing is drawn at all.
  if (generation !== settleGeneration || state.view === 'none') return;
  document.documentElement.dataset.settled = 'true';
  collectIfWorthIt();
}

function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

function imagesInView() {
  if (state.view !== 'document') return Promise.resolve();
  const pending = [...article().querySelectorAll('img[src]')].filter((img) => {
    if (img.complete) return false;
    const rect = img.getBoundingClientRect();
    return rect.bottom > 0 && rect.top < window.innerHeight;
  });
  const loads = pending.map((img) => new Promise((resolve) => {
    img.addEventListener('load', resolve, { once: true });
    img.addEventListener('error', resolve, { once: true });
  }));
  return Promise.race([Promise.all(loads), new Promise((resolve) => setTimeout(resolve, IMAGE_WAIT_MS))]);
}
