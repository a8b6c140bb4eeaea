// Runs in every document of the view before any of its scripts. It gives the page the web view's
// message API (window.chrome.webview), keeps browser behaviour the reader does not want from
// acting where the page left an event unhandled, and keeps the title the host gave.
(() => {
  'use strict';
  const hostPost = globalThis.__qlHostPost;
  const hostNewWindow = globalThis.__qlHostNewWindow;
  const hostShown = globalThis.__qlHostShown;
  delete globalThis.__qlHostPost;
  delete globalThis.__qlHostNewWindow;
  delete globalThis.__qlHostShown;
  if (typeof hostPost !== 'function') return;

  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fetchResource = globalThis.fetch.bind(globalThis);
  const decoder = new TextDecoder();
  const messages = new EventTarget();

  // Messages reach the page strictly in the order the host posted them. A message the host sends
  // by reference is fetched in parts; any message after it waits until it has arrived.
  let waiting = 0;
  let chain = Promise.resolve();
  const dispatch = (data) => messages.dispatchEvent(new MessageEvent('message', { data }));
  const inOrder = (arrival) => {
    ++waiting;
    chain = chain
      .then(() => arrival)
      .then(
        (data) => { --waiting; dispatch(data); },
        () => { --waiting; });
  };
  const fetchPart = (url) => fetchResource(url, { cache: 'no-store' })
    .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(url))));
  const joinParts = (parts) => {
    const joined = new Uint8Array(parts.reduce((size, part) => size + part.byteLength, 0));
    let offset = 0;
    for (const part of parts) {
      joined.set(new Uint8Array(part), offset);
      offset += part.byteLength;
    }
    return parse(decoder.decode(joined));
  };
  // A message the host gives as a file holds its place from the moment the page is told to expect
  // it; an input the browser left empty, or a file that cannot be read, drops only that message.
  const expectedFiles = new WeakMap();
  const expectFile = () => {
    const input = document.createElement('input');
    input.type = 'file';
    inOrder(new Promise((resolve, reject) => expectedFiles.set(input, { resolve, reject })));
    return input;
  };
  const takeFile = (input) => {
    const expected = expectedFiles.get(input);
    if (!expected) return false;
    expectedFiles.delete(input);
    const file = input.files && input.files[0];
    const arrival = file ? file.text().then(parse) : Promise.reject(new Error('no file'));
    arrival.then(expected.resolve, expected.reject);
    return arrival.then(() => true, () => false);
  };

  const webview = {
    postMessage(message) {
      if (message === undefined) throw new TypeError('postMessage needs a message');
      hostPost(stringify(message));
    },
    addEventListener: (type, listener, options) => messages.addEventListener(type, listener, options),
    removeEventListener: (type, listener, options) => messages.removeEventListener(type, listener, options),
  };
  const hidden = (value) => ({ value, enumerable: false });
  Object.defineProperties(webview, {
    __deliver: hidden((data) => (waiting === 0 ? dispatch(data) : inOrder(Promise.resolve(data)))),
    __deliverParts: hidden((urls) => inOrder(Promise.all(urls.map(fetchPart)).then(joinParts))),
    __expectFile: hidden(expectFile),
    __takeFile: hidden(takeFile),
    __setTitle: hidden((title) => { hostTitle = title; keepTitle(); }),
  });
  const chrome = globalThis.chrome || {};
  Object.defineProperty(chrome, 'webview', { value: Object.freeze(webview), enumerable: true });
  if (!globalThis.chrome) Object.defineProperty(globalThis, 'chrome', { value: chrome, enumerable: true });

  // The window's title is the document title; the host decides it, whatever the page writes.
  let hostTitle = null;
  const keepTitle = () => {
    if (hostTitle !== null && document.title !== hostTitle) document.title = hostTitle;
  };
  document.addEventListener('DOMContentLoaded', () => {
    keepTitle();
    if (document.head) {
      new MutationObserver(keepTitle).observe(document.head, { subtree: true, childList: true, characterData: true });
    }
  });

  // The host is told when the page is shown again: after a quick minimize and restore that is the
  // only sign of it, and the page then needs the keyboard focus back.
  if (typeof hostShown === 'function') {
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') hostShown('');
    });
  }

  // Runs `handle` after every listener the page has on the window for this one event, so that it
  // sees whether the page took care of it: a listener added while the event is in the capture
  // phase runs at the end of the bubble phase.
  const afterPage = (type, handle, options) => {
    let pending = null;
    window.addEventListener(type, (event) => {
      if (pending) window.removeEventListener(type, pending, options);
      pending = (seen) => {
        window.removeEventListener(type, pending, options);
        pending = null;
        if (seen === event && !event.defaultPrevented) handle(event);
      };
      window.addEventListener(type, pending, options);
    }, { capture: true, passive: false });
  };

  // Keys the browser would act on itself: new windows and tabs, open, save, source, history,
  // downloads, print, reload, find, close, developer tools, history navigation and its own zoom.
  const reservedWithControl = new Set(['n', 't', 'o', 's', 'u', 'h', 'j', 'p', 'r', 'w', 'g', 'f', 'd', 'e', 'k', 'l',
    '+', '=', '-', '0', 'tab', 'pageup', 'pagedown', 'f4']);
  const reservedWithControlShift = new Set(['i', 'j', 'c', 'n', 't', 'w', 'q', 'b', 'o', 'delete', 'm', 'r']);
  const reservedAlone = new Set(['f1', 'f3', 'f5', 'f6', 'f7', 'f10', 'f11', 'f12', 'browserback', 'browserforward',
    'browserrefresh', 'browserhome']);
  const reservedWithAlt = new Set(['arrowleft', 'arrowright', 'home', 'f4', 'd', 'e', 'f']);
  const isReserved = (event) => {
    const key = event.key.toLowerCase();
    const control = event.ctrlKey || event.metaKey;
    if (control && event.shiftKey) return reservedWithControlShift.has(key) || reservedWithControl.has(key);
    if (control) return reservedWithControl.has(key);
    if (event.altKey) return reservedWithAlt.has(key);
    return reservedAlone.has(key);
  };
  afterPage('keydown', (event) => { if (isReserved(event)) event.preventDefault(); });
  afterPage('wheel', (event) => { if (event.ctrlKey) event.preventDefault(); }, { passive: false });

  // A file dropped on the view would replace the reader page.
  afterPage('dragover', (event) => event.preventDefault());
  afterPage('drop', (event) => event.preventDefault());

  // The browser's own menu offers navigation, saving and inspection; it stays only where it is
  // about text: a selection or a field.
  afterPage('contextmenu', (event) => {
    const target = event.target;
    const editable = target instanceof Element && target.closest('input, textarea, [contenteditable]');
    if (!editable && String(globalThis.getSelection()) === '') event.preventDefault();
  });

  // Nothing the page leaves unhandled may open a window; each attempt is reported to the host.
  const reportNewWindow = (url, how) => {
    if (typeof hostNewWindow === 'function') hostNewWindow(stringify({ url: String(url), how }));
  };
  const linkOf = (event) => (event.target instanceof Element ? event.target.closest('a[href], area[href]') : null);
  const opensWindow = (link, event) => event.shiftKey || event.ctrlKey || event.metaKey ||
    (link.target !== '' && link.target !== '_self' && link.target !== '_top' && link.target !== '_parent');
  afterPage('click', (event) => {
    const link = linkOf(event);
    if (!link || !opensWindow(link, event)) return;
    event.preventDefault();
    reportNewWindow(link.href, 'click');
  });
  afterPage('auxclick', (event) => {
    const link = linkOf(event);
    if (!link || event.button !== 1) return;
    event.preventDefault();
    reportNewWindow(link.href, 'auxclick');
  });
  afterPage('submit', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || form.target === '' || form.target === '_self') return;
    event.preventDefault();
    reportNewWindow(form.action, 'submit');
  });
  Object.defineProperty(globalThis, 'open', {
    value: (url) => { reportNewWindow(url === undefined ? '' : url, 'open'); return null; },
    writable: false,
    configurable: false,
  });
})();
