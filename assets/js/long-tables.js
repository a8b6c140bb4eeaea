// A table of thousands of rows, or of thousands of columns, is one block for the browser: it parses
// every cell and lays the whole table out before it paints any of it, and with columns as wide as
// their widest cell, each row may move every column. Such a table shows its first rows at once;
// the rest of its rows wait as markup after them and are added a slice at a time as the table's
// end comes near the view. From the first slice on, the columns keep the widths the first rows gave
// them, so that a slice costs the layout of its own rows. It stays one table: the rows come into
// its own body, a search reads the waiting rows' text, and a print adds them all.

import { registerRenderer, replaceItem, invalidate } from './lazy.js';
import { markupText } from './markup-text.js';

// Cells of the body parsed and laid out at once: a screen or two of an ordinary table, a few rows of
// a very wide one. A cell costs the browser tens of microseconds, more on a busy machine, and an
// empty one less: each later slice is sized from what the one before cost, to take about
// SLICE_MS, within these bounds.
const SLICE_CELLS = 600;
const MIN_SLICE_CELLS = 1000;
const MAX_SLICE_CELLS = 8000;
const SLICE_MS = 40;
// A row of thousands of cells alone holds the page for a long time, however few rows come at once:
// a table shows this many columns, and a sentence before it says how many it has.
export const MAX_COLUMNS = 256;
// The height a row not yet laid out is guessed to take, so that the scroll bar is about right; once
// the first rows are laid out, their height per character of their markup is used.
const ROW_PX = 36;
// A fingerprint of the waiting rows lets a refresh tell two tables with the same first rows apart;
// past this size the table is built again on a refresh anyway.
const FINGERPRINT_CHARS = 256 * 1024;

const PLACEHOLDER_CLASS = 'table-rest';
const BODY = '<tbody>';
const BODY_END = '</tbody>';
const TABLE_END = '</table>';
const ROW_END = '</tr>';
const CELL = '<td';
const HEADER_CELL_END = '</th>';
const ANY_CELL = /<t[dh][\s>]/g;

// Placeholder -> { table, markup, offset, shown, build, pxPerChar, fixed, text }, while rows wait.
const waiting = new WeakMap();

// Where the rows of `markup` that start at `from` and show about `cells` cells end: after the row
// in which the count is reached, or at `end`.
function rowsEnd(markup, from, cells, end = markup.length) {
  let counted = 0;
  for (let at = from; at < end;) {
    const rowEnd = markup.indexOf(ROW_END, at);
    if (rowEnd < 0 || rowEnd >= end) return end;
    const next = Math.min(end, rowEnd + ROW_END.length + 1);
    counted += count(markup, CELL, at, rowEnd, MAX_COLUMNS);
    if (counted >= cells) return next;
    at = next;
  }
  return end;
}

// The rows of `markup` with their cells past the first `columns` left out.
function trimRows(markup, columns) {
  const kept = [];
  let copied = 0;
  for (let at = markup.indexOf('<tr>'); at >= 0; at = markup.indexOf('<tr>', at + 1)) {
    const rowEnd = markup.indexOf(ROW_END, at);
    if (rowEnd < 0) break;
    ANY_CELL.lastIndex = at;
    let cut = -1;
    for (let cell = 0, found = ANY_CELL.exec(markup); found && found.index < rowEnd; found = ANY_CELL.exec(markup)) {
      cell += 1;
      if (cell > columns) {
        cut = found.index;
        break;
      }
    }
    if (cut >= 0) {
      kept.push(markup.slice(copied, cut));
      copied = rowEnd;
    }
    at = rowEnd;
  }
  kept.push(markup.slice(copied));
  return kept.join('');
}

function count(text, what, from, end, limit = Infinity) {
  let found = 0;
  for (let at = text.indexOf(what, from); at >= 0 && at < end && found < limit; at = text.indexOf(what, at + what.length)) found += 1;
  return found;
}

function fingerprint(text) {
  if (text.length > FINGERPRINT_CHARS) return String(text.length);
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; ++i) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return `${text.length}-${(hash >>> 0).toString(16)}`;
}

// The markup of `html` with each long table's body cut after its first rows, and the rest of each
// body's rows in document order, for `takeTableRows` once parsed; a table of too many columns is
// cut to its first columns after a sentence that says so. The renderer's tables hold no tables,
// and every "<" of their text is escaped, so the body ends at the next end tag.
export function setAsideTableRows(html) {
  const rests = [];
  const kept = [];
  let copied = 0;
  let changed = false;
  for (let body = html.indexOf(BODY); body >= 0; body = html.indexOf(BODY, copied)) {
    const bodyEnd = html.indexOf(BODY_END, body);
    const tableEnd = bodyEnd < 0 ? -1 : html.indexOf(TABLE_END, bodyEnd);
    const tableStart = html.lastIndexOf('<table', body);
    if (tableEnd < 0 || tableStart < copied) break;
    const end = tableEnd + TABLE_END.length;
    const rowsStart = body + BODY.length + 1;
    const cut = rowsEnd(html, rowsStart, SLICE_CELLS, bodyEnd);
    const columns = count(html, HEADER_CELL_END, tableStart, body);
    const wide = columns > MAX_COLUMNS;
    if (cut >= bodyEnd && !wide) {
      kept.push(html.slice(copied, end));
      copied = end;
      continue;
    }
    changed = true;
    kept.push(html.slice(copied, tableStart));
    if (wide) kept.push(`<p class="table-note" data-i18n="tableColumnsShown" data-i18n-values='{"shown":${MAX_COLUMNS},"columns":${columns}}'></p>\n`);
    const shown = html.slice(tableStart, cut) + html.slice(bodyEnd, end);
    kept.push(wide ? trimRows(shown, MAX_COLUMNS) : shown);
    if (cut < bodyEnd) {
      const rest = html.slice(cut, bodyEnd);
      kept.push(`<div class="${PLACEHOLDER_CLASS}" data-lazy="rows" data-rows="${fingerprint(rest)}"></div>`);
      rests.push({ markup: rest, shown: cut - rowsStart, shownRows: count(html, '<tr>', rowsStart, cut), columns: wide ? MAX_COLUMNS : 0 });
    }
    copied = end;
  }
  if (!changed) return { markup: html, rests };
  kept.push(html.slice(copied));
  return { markup: kept.join(''), rests };
}

// Gives each placeholder under `root` its table's waiting rows; `build(markup)` prepares rows as the
// rest of the document is prepared and returns { fragment, lazy }.
export function takeTableRows(root, rests, build) {
  if (!rests.length) return;
  for (const [index, placeholder] of [...root.querySelectorAll(`.${PLACEHOLDER_CLASS}`)].entries()) {
    const table = placeholder.previousElementSibling;
    const { markup, shown, shownRows, columns } = rests[index];
    const pxPerChar = (ROW_PX * Math.max(1, shownRows)) / Math.max(1, shown);
    waiting.set(placeholder, {
      table, markup, offset: 0, shown, columns, build, pxPerChar, fixed: false, text: null, cells: SLICE_CELLS,
    });
    placeholder.style.height = `${Math.ceil(markup.length * pxPerChar)}px`;
  }
}

// The placeholder goes with its table wherever the table goes.
export function followsTable(table) {
  const next = table.nextElementSibling;
  return next?.classList.contains(PLACEHOLDER_CLASS) ? next : null;
}

export function isWaitingRows(node) {
  return waiting.has(node);
}

// The columns keep the widths that the rows shown so far gave them: later rows wrap within them
// instead of moving every column, and the browser lays out only the rows that come.
function fixColumns(rows) {
  const { table } = rows;
  rows.fixed = true;
  const first = table.rows[0];
  if (!first) return;
  const bodyHeight = table.tBodies[0]?.getBoundingClientRect().height ?? 0;
  if (bodyHeight > 0 && rows.shown > 0) rows.pxPerChar = bodyHeight / rows.shown;
  const widths = [...first.cells].map((cell) => cell.getBoundingClientRect().width);
  const tableWidth = table.getBoundingClientRect().width;
  const columns = table.ownerDocument.createElement('colgroup');
  for (const width of widths) {
    const column = table.ownerDocument.createElement('col');
    column.style.width = `${width}px`;
    columns.append(column);
  }
  table.prepend(columns);
  table.style.width = `${tableWidth}px`;
  table.style.tableLayout = 'fixed';
}

// Adds the next slice of rows, or all of them; the placeholder goes once none wait.
function addRows(placeholder, all = false) {
  const rows = waiting.get(placeholder);
  if (!rows) return;
  if (!rows.fixed && !all) fixColumns(rows);
  const { markup, offset } = rows;
  const started = performance.now();
  const end = all ? markup.length : rowsEnd(markup, offset, rows.cells);
  const slice = rows.columns ? trimRows(markup.slice(offset, end), rows.columns) : markup.slice(offset, end);
  const prepared = rows.build(`<table>\n${BODY}\n${slice}${BODY_END}\n${TABLE_END}\n`);
  const body = rows.table.tBodies[0];
  const added = prepared.fragment.querySelector('tbody');
  if (body && added) body.append(...added.rows);
  rows.offset = end;
  rows.text = null;
  if (end >= markup.length) {
    waiting.delete(placeholder);
    placeholder.remove();
    replaceItem(placeholder, prepared.lazy);
    return;
  }
  placeholder.style.height = `${Math.ceil((markup.length - end) * rows.pxPerChar)}px`;
  // The layout the next frame would do, done now, so that the slice's cost is known.
  placeholder.getBoundingClientRect();
  const took = Math.max(1, performance.now() - started);
  rows.cells = Math.round(Math.min(MAX_SLICE_CELLS, Math.max(MIN_SLICE_CELLS, (rows.cells * SLICE_MS) / took)));
  replaceItem(placeholder, [...prepared.lazy, placeholder]);
  // Drawn once, the placeholder is drawn again while it stays near the view.
  if (!all) invalidate([placeholder]);
}

export function addAllRows(placeholder) {
  addRows(placeholder, true);
}

// Every row, before the whole table is needed at once: a print.
export function addAllTableRows(root) {
  for (const placeholder of root.querySelectorAll(`.${PLACEHOLDER_CLASS}`)) addAllRows(placeholder);
}

// The text the waiting rows will show, for a search.
export function waitingRowsText(placeholder) {
  const rows = waiting.get(placeholder);
  if (!rows) return '';
  rows.text ??= markupText(rows.markup.slice(rows.offset));
  return rows.text;
}

registerRenderer('rows', (placeholder) => addRows(placeholder));
