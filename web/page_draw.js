// The program's picture onto the page's canvas. The machine enlarges the page to the canvas's
// own pixels itself (whole numbers, then one linear step down), and hands over only the rows
// that changed: they are put in place as they are, so the browser scales nothing and redraws
// only those rows.
import { ClockSeconds, figures } from './figures.js';

// How many rows the pairs (first row, count) at `spans` cover.
function rowsOf(module, spans, spanCount) {
  if (!spans) return 0;
  const rows = new Int32Array(module.HEAPU8.buffer, spans, spanCount * 2);
  let n = 0;
  for (let i = 0; i < spanCount; ++i) n += rows[2 * i + 1];
  return n;
}

// `rgba` points at destWidth x destHeight pixels in the program's memory; `spans` at
// `spanCount` pairs (first row, count) to put in place; `whole` clears the canvas first.
export function Present(screen, context, module, rgba, pageWidth, pageHeight, x, y, destWidth, destHeight,
                        whole, spans, spanCount) {
  ++figures.presents;
  figures.rowsPut += rgba ? rowsOf(module, spans, spanCount) : 0;
  if (whole) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, screen.width, screen.height);
  }
  // The whole-number enlargement the last step shrinks: what a page pixel may blend over.
  const prescaleX = pageWidth > 0 ? Math.max(1, Math.ceil(destWidth / pageWidth - 1e-9)) : 1;
  const prescaleY = pageHeight > 0 ? Math.max(1, Math.ceil(destHeight / pageHeight - 1e-9)) : 1;
  figures.placement = { width: pageWidth, height: pageHeight, x, y, destWidth, destHeight, prescaleX, prescaleY,
                        canvasWidth: screen.width, canvasHeight: screen.height };
  if (rgba && destWidth > 0 && destHeight > 0 && spanCount > 0) {
    // Views of the program's memory, made afresh: a grown memory leaves old views empty.
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, rgba, destWidth * destHeight * 4);
    const image = new ImageData(pixels, destWidth, destHeight);
    const rows = new Int32Array(module.HEAPU8.buffer, spans, spanCount * 2);
    for (let i = 0; i < spanCount; ++i) {
      context.putImageData(image, x, y, 0, rows[2 * i], destWidth, rows[2 * i + 1]);
    }
    figures.shownAt = ClockSeconds();
  }
  if (!figures.firstFrameMs) figures.firstFrameMs = performance.now();
}
