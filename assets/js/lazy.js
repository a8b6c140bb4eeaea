// Work that waits until its element comes near the view: diagrams, math and code
// colouring. The elements of a view are kept in document order, so the ones near
// the view are found by a binary search on their positions after each scroll;
// this scales to the hundreds of thousands of blocks of a very large document.
// Jobs run one after another in short slices so scrolling and input stay smooth.

const NEAR_VIEW_PX = 800;
const SLICE_MS = 12;
// How many elements before the first one below the margin may still reach into it.
const LOOK_BACK = 24;

const renderers = new Map();
let items = [];
const done = new WeakSet();
const queued = new WeakSet();
const queue = [];
let running = false;
let idleWaiters = [];
let epoch = 0;
let scanScheduled = false;

// `reuse(element)`, when given, fills the element at once from an earlier drawing of the same
// thing and says whether it could. A `heavy` renderer's drawing takes a task or more of its own:
// it is started only while its element is still near the view, and other work runs between two.
export function registerRenderer(kind, render, reuse = () => false, { heavy = false } = {}) {
  renderers.set(kind, { render, reuse, heavy });
}

// Elements not yet in the page that were drawn before are drawn now, before their first frame.
export function reuseDrawn(elements) {
  for (const element of elements) {
    if (renderers.get(element.dataset.lazy)?.reuse(element)) done.add(element);
  }
}

// Adds elements that follow every element added before, in document order.
export function observe(elements) {
  for (const element of elements) items.push(element);
  scheduleScan();
}

// Puts `elements`, in document order, where `element` stood among the elements observed.
export function replaceItem(element, elements) {
  const index = items.indexOf(element);
  if (index < 0) return;
  items.splice(index, 1, ...elements);
  scheduleScan();
}

// Draws these elements again when they are next near the view.
export function invalidate(elements) {
  for (const element of elements) done.delete(element);
  scheduleScan();
}

export function isDrawn(element) {
  return done.has(element);
}

const resetListeners = [];

// `listener` is called whenever a view replaces another, before the new one is in place.
export function onReset(listener) {
  resetListeners.push(listener);
}

// Forgets everything of the previous view. Its elements may be kept in the next one, waiting to
// be drawn as any other.
export function reset() {
  items = [];
  for (const element of queue) queued.delete(element);
  queue.length = 0;
  epoch += 1;
  for (const listener of resetListeners) listener();
}

export function isIdle() {
  return !running && !scanScheduled && queue.length === 0;
}

export function whenIdle() {
  if (isIdle()) return Promise.resolve();
  return new Promise((resolve) => idleWaiters.push(resolve));
}

function scheduleScan() {
  if (scanScheduled) return;
  scanScheduled = true;
  requestAnimationFrame(() => {
    scanScheduled = false;
    scan();
    if (!queue.length && !running) wakeIdleWaiters();
  });
}

function isNear(element, margin) {
  const rect = element.getBoundingClientRect();
  return rect.bottom >= -margin && rect.top <= window.innerHeight + margin;
}

// Lets the page answer input and messages between two heavy drawings.
function yieldToPage() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The elements within `margin` of the view that are not drawn or gone, and not queued unless
// `queuedToo`.
function waiting(margin, queuedToo = false) {
  const found = [];
  if (!items.length) return found;
  const top = -margin;
  const bottom = window.innerHeight + margin;
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (items[middle].getBoundingClientRect().top < top) low = middle + 1;
    else high = middle;
  }
  for (let i = Math.max(0, low - LOOK_BACK); i < items.length; i += 1) {
    const element = items[i];
    const rect = element.getBoundingClientRect();
    if (i >= low && rect.top > bottom) break;
    if (rect.bottom < top || done.has(element) || (queued.has(element) && !queuedToo) || !element.isConnected) continue;
    found.push(element);
  }
  return found;
}

function scan() {
  const found = waiting(NEAR_VIEW_PX);
  for (const element of found) {
    queued.add(element);
    queue.push(element);
  }
  if (found.length) pump();
}

// Draws what is in sight now, one element after another, until nothing in sight waits, the view
// is replaced, or `deadline` (a performance.now() time) has passed. Drawn content changes heights,
// so the view is looked at again after each round.
export async function drawInSight(deadline) {
  const started = epoch;
  for (let pending = waiting(0, true); pending.length; pending = waiting(0, true)) {
    for (const element of pending) {
      if (started !== epoch || performance.now() > deadline) return;
      const renderer = renderers.get(element.dataset.lazy);
      done.add(element);
      try {
        await renderer?.render(element);
      } catch {
        // As in the queue: the renderer shows its own failure in place.
      }
      if (renderer?.heavy) await yieldToPage();
    }
  }
}

async function pump() {
  if (running) return;
  running = true;
  const started = epoch;
  let sliceStart = performance.now();
  while (queue.length && started === epoch) {
    const element = queue.shift();
    queued.delete(element);
    const renderer = renderers.get(element.dataset.lazy);
    if (!element.isConnected || !renderer || done.has(element)) continue;
    // The view moved on while it waited: it is queued again if it comes back.
    if (renderer.heavy && !isNear(element, NEAR_VIEW_PX)) continue;
    done.add(element);
    try {
      await renderer.render(element);
    } catch {
      // A renderer shows its own failure in place; one bad block stops nothing else.
    }
    if (renderer.heavy || performance.now() - sliceStart > SLICE_MS) {
      await yieldToPage();
      sliceStart = performance.now();
    }
  }
  running = false;
  if (started !== epoch && queue.length) {
    pump();
    return;
  }
  // Drawn content changes heights: look again for what has come near the view.
  scheduleScan();
}

function wakeIdleWaiters() {
  const waiters = idleWaiters;
  idleWaiters = [];
  for (const resolve of waiters) resolve();
}

window.addEventListener('scroll', scheduleScan, { passive: true });
window.addEventListener('resize', scheduleScan);
