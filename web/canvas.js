// The canvas, sized in the screen's real pixels however the page is laid out, zoomed or moved
// to another screen; the machine asks its size and hands it the picture (web/page_draw.js).
import { page } from './page_state.js';
import { Present } from './page_draw.js';

const screen = document.getElementById('screen');
// Desynchronized: the rows put on the canvas go to the screen without waiting for the
// page's next paint, which costs the browser a third less for each picture.
const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });

let sized = false;
function SizeCanvas(entry) {
  sized = true;
  // The device pixels the browser reports for the box are exact where they agree with its
  // size in CSS pixels times the device pixel ratio (Chromium's phone emulation reports CSS
  // pixels there); else the product, rounded, is the best there is.
  const ratio = window.devicePixelRatio || 1;
  const box = screen.getBoundingClientRect();
  let width = Math.round(box.width * ratio);
  let height = Math.round(box.height * ratio);
  if (entry && entry.devicePixelContentBoxSize) {
    const device = entry.devicePixelContentBoxSize[0];
    if (Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
      width = device.inlineSize;
      height = device.blockSize;
    }
  }
  if (width === screen.width && height === screen.height) return;
  // A canvas sized afresh is opaque black already: filling it here would only make the
  // browser allocate and paint its pixels before the program has anything to show.
  screen.width = width;
  screen.height = height;
  if (page.machine) page.module._quafflin_web_resized(page.machine);
}

// A change of the device pixel ratio alone (another screen, the browser's zoom) may come
// as a resize of the window only.
let lastEntry = null;
window.addEventListener('resize', () => SizeCanvas(lastEntry));
if (window.ResizeObserver) {
  const observer = new ResizeObserver((entries) => {
    lastEntry = entries[entries.length - 1];
    SizeCanvas(lastEntry);
  });
  try {
    observer.observe(screen, { box: 'device-pixel-content-box' });
  } catch (e) {
    observer.observe(screen);
  }
}
// The observer gives the canvas its size as the page is first laid out, before anything is
// shown; measured now, the page would be laid out an extra time while it starts. Asked
// before then, the size is measured there and then.
if (!window.ResizeObserver) SizeCanvas(null);
const Sized = () => {
  if (!sized) SizeCanvas(null);
  return screen;
};

export const CanvasWidth = () => Sized().width;
export const CanvasHeight = () => Sized().height;
// The machine enlarges the picture itself.
export const PresentPicture = (...args) => Present(screen, screenContext, ...args);
