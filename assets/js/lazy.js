// Work that waits until its element comes near the view: diagrams, math and code
// colouring. Jobs run one after another in short slices so that scrolling and
// input stay responsive, and the page can ask when everything queued is done.

const NEAR_VIEW = '800px 0px';
const SLICE_MS = 12;

const renderers = new Map();
const queue = [];
let running = false;
let idleWaiters = [];
let epoch = 0;

const observer = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    observer.unobserve(entry.target);
    queue.push(entry.target);
  }
  pump();
}, { rootMargin: NEAR_VIEW });

export function registerRenderer(kind, render) {
  renderers.set(kind, render);
}

export function observe(element) {
  observer.observe(element);
}

// Forgets everything queued for the previous view.
export function reset() {
  observer.disconnect();
  queue.length = 0;
  epoch += 1;
}

export function isIdle() {
  return !running && queue.length === 0;
}

export function whenIdle() {
  if (isIdle()) return Promise.resolve();
  return new Promise((resolve) => idleWaiters.push(resolve));
}

async function pump() {
  if (running) return;
  running = true;
  const started = epoch;
  let sliceStart = performance.now();
  while (queue.length && started === epoch) {
    const element = queue.shift();
    const render = renderers.get(element.dataset.lazy);
    if (!element.isConnected || !render) continue;
    try {
      await render(element);
    } catch {
      // A renderer shows its own failure in place; one bad block stops nothing else.
    }
    if (performance.now() - sliceStart > SLICE_MS) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      sliceStart = performance.now();
    }
  }
  running = false;
  if (queue.length) {
    pump();
    return;
  }
  const waiters = idleWaiters;
  idleWaiters = [];
  for (const resolve of waiters) resolve();
}
