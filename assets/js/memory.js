// A view the reader is done with leaves its nodes, its drawings and the markup it was built from as
// garbage, which the engine collects when it gets round to it: ten seconds later, or only once the
// next large document has piled its own on top. Once the page has settled after letting go of a
// large view, or of a closed tab's, it asks the host to have the engine collect at once, while the
// page is idle.

import { post } from './host.js';

// Markup, in UTF-16 units, let go of before a collection is worth its pause.
const WORTH_COLLECTING = 1024 * 1024;
const IDLE_WAIT_MS = 2000;

let dropped = 0;

// A view built from `size` units of markup is gone.
export function viewDropped(size) {
  dropped += size;
}

// A tab the page had shown is closed: whatever it held is worth collecting.
export function tabClosed() {
  dropped = Math.max(dropped, WORTH_COLLECTING);
}

// Called whenever the view settles.
export function collectIfWorthIt() {
  if (dropped < WORTH_COLLECTING) return;
  dropped = 0;
  requestIdleCallback(() => post('collect-garbage'), { timeout: IDLE_WAIT_MS });
}
