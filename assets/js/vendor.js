// Loads the vendor libraries on first use; each is fetched once.

const loads = new Map();

function once(key, start) {
  if (!loads.has(key)) {
    const promise = start();
    promise.catch(() => loads.delete(key));
    loads.set(key, promise);
  }
  return loads.get(key);
}

function classicScript(src, globalName) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => (window[globalName] ? resolve(window[globalName]) : reject(new Error(`${src} defined nothing`)));
    script.onerror = () => reject(new Error(`${src} did not load`));
    document.head.append(script);
  });
}

function stylesheet(href) {
  return new Promise((resolve, reject) => {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.onload = resolve;
    link.onerror = () => reject(new Error(`${href} did not load`));
    document.head.append(link);
  });
}

export function loadMermaid() {
  return once('mermaid', () => classicScript('vendor/mermaid/mermaid.min.js', 'mermaid'));
}

export function loadKatex() {
  return once('katex', () => Promise.all([
    classicScript('vendor/katex/katex.min.js', 'katex'),
    stylesheet('vendor/katex/katex.min.css'),
  ]).then(([katex]) => katex));
}

export function loadHighlighter() {
  return once('hljs', () => import('../vendor/highlight/core.js').then((module) => module.default));
}

export function loadLanguage(file) {
  return once(`hljs:${file}`, () => import(`../vendor/highlight/languages/${file}.js`).then((module) => module.default));
}
