// What the page's touch and layout tests read in the page: its canvas against a shot of the
// simulated machine at any size, and the boxes of everything drawn over the page.
import { kReadShot } from './browser.mjs';

// Defines CompareWithShot(url) in the page. On a phone the picture is often less than two
// screen pixels to the page pixel, so not every page pixel has a screen pixel of its own
// colour; the comparison is exact all the same: the final linear scale blends only the page
// pixels within one enlarged pixel of a screen pixel's centre, so every screen pixel of the
// picture must lie, channel by channel, between the least and the greatest of those page
// pixels in the shot (where they agree, it must be their colour exactly), and every screen
// pixel around the picture must be black.
export const kCompareAtAnySize = kReadShot + `
  window.CompareWithShot = async (url) => {
    const read = await ReadShotAndScreen(url);
    if (read.error) return read;
    const { wanted, p, screen, shown } = read;
    // The reach of the linear scale in page pixels: one enlarged pixel either way.
    const reachX = 1 / p.prescaleX + 1e-6;
    const reachY = 1 / p.prescaleY + 1e-6;
    let differ = 0;
    let first = null;
    for (let sy = 0; sy < screen.height; ++sy) {
      const inY = sy >= p.y && sy < p.y + p.destHeight;
      const v = (sy + 0.5 - p.y) * p.height / p.destHeight;
      const y0 = Math.max(0, Math.floor(v - reachY));
      const y1 = Math.min(p.height - 1, Math.floor(v + reachY));
      for (let sx = 0; sx < screen.width; ++sx) {
        const s = (sy * screen.width + sx) * 4;
        if (!inY || sx < p.x || sx >= p.x + p.destWidth) {
          if (shown[s] || shown[s + 1] || shown[s + 2]) {
            if (!first) first = { screenX: sx, screenY: sy, shown: [shown[s], shown[s + 1], shown[s + 2]], wanted: 'black' };
            ++differ;
          }
          continue;
        }
        const u = (sx + 0.5 - p.x) * p.width / p.destWidth;
        const x0 = Math.max(0, Math.floor(u - reachX));
        const x1 = Math.min(p.width - 1, Math.floor(u + reachX));
        let ok = true;
        for (let c = 0; c < 3 && ok; ++c) {
          let low = 255;
          let high = 0;
          for (let py = y0; py <= y1; ++py) {
            for (let px = x0; px <= x1; ++px) {
              const w = wanted[(py * p.width + px) * 4 + c];
              if (w < low) low = w;
              if (w > high) high = w;
            }
          }
          ok = shown[s + c] >= low && shown[s + c] <= high;
        }
        if (!ok) {
          if (!first) first = { screenX: sx, screenY: sy, pageX: Math.floor(u), pageY: Math.floor(v),
                                shown: [shown[s], shown[s + 1], shown[s + 2]] };
          ++differ;
        }
      }
    }
    return { differ, first, placement: p.destWidth + 'x' + p.destHeight + '+' + p.x + '+' + p.y + ' of ' + screen.width + 'x' + screen.height };
  };`;

// Defines PageBoxes() in the page: the picture's box (from where the program drew it in the
// canvas) and the box of every key, button and caption strip that shows, in CSS pixels, with the layout's
// name and the canvas's size in device pixels against its size in CSS pixels.
export const kPageBoxes = `
  window.PageBoxes = () => {
    const screen = document.getElementById('screen');
    const canvas = screen.getBoundingClientRect();
    const p = quafflinTest.figures.placement;
    const toCss = canvas.width / screen.width;
    const picture = p ? { x: canvas.left + p.x * toCss, y: canvas.top + p.y * toCss,
                          width: p.destWidth * toCss, height: p.destHeight * toCss } : null;
    const shown = [];
    for (const element of document.querySelectorAll('button, #caption')) {
      const style = getComputedStyle(element);
      const r = element.getBoundingClientRect();
      if (style.visibility === 'hidden' || r.width === 0 || r.height === 0) continue;
      shown.push({ name: element.id || element.dataset.key, x: r.left, y: r.top, width: r.width, height: r.height,
                   key: element.classList.contains('key') });
    }
    return { layout: quafflinTest.touch().layout, picture, shown,
             viewport: { width: innerWidth, height: innerHeight }, ratio: devicePixelRatio,
             canvas: { width: screen.width, height: screen.height, cssWidth: canvas.width, cssHeight: canvas.height } };
  };`;

function Overlap(a, b) {
  // Half a CSS pixel of slack for the rounding to device pixels.
  const e = 0.5;
  return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

// What is wrong with the page's boxes, for a case that expects `layout` with touch keys
// (`touch`) or none: every key, button and caption on the screen, clear of the picture and of each
// other, the touch keys at least 40 CSS pixels on a side, the canvas in device pixels.
export function LayoutProblems(boxes, { layout, touch }) {
  const problems = [];
  if (boxes.layout !== layout) problems.push(`the layout is ${boxes.layout}, not ${layout}`);
  if (!boxes.picture) return problems.concat('nothing is drawn');
  const keys = boxes.shown.filter((b) => b.key);
  if (touch && keys.length !== 7) problems.push(`${keys.length} touch keys show, not 7`);
  if (!touch && keys.length) problems.push(`touch keys show without a touch screen: ${keys.map((k) => k.name).join(', ')}`);
  for (const b of boxes.shown) {
    if (Overlap(b, boxes.picture)) problems.push(`${b.name} covers the picture: ${JSON.stringify(b)} over ${JSON.stringify(boxes.picture)}`);
    if (b.x < 0 || b.y < 0 || b.x + b.width > boxes.viewport.width + 0.5 || b.y + b.height > boxes.viewport.height + 0.5) {
      problems.push(`${b.name} is off the screen: ${JSON.stringify(b)}`);
    }
    if (b.key && (b.width < 40 || b.height < 40)) problems.push(`${b.name} is ${b.width}x${b.height}, too small for a thumb`);
  }
  for (let i = 0; i < boxes.shown.length; ++i) {
    for (let j = i + 1; j < boxes.shown.length; ++j) {
      if (Overlap(boxes.shown[i], boxes.shown[j])) problems.push(`${boxes.shown[i].name} and ${boxes.shown[j].name} overlap`);
    }
  }
  const c = boxes.canvas;
  for (const [device, css] of [[c.width, c.cssWidth], [c.height, c.cssHeight]]) {
    if (Math.abs(device - css * boxes.ratio) > 1) problems.push(`the canvas is ${c.width}x${c.height} for ${c.cssWidth}x${c.cssHeight} CSS pixels at ${boxes.ratio}`);
  }
  return problems;
}

// The page on an emulated screen (Browser.Emulate's `emulate`), once it has laid itself out
// there and the program's picture is drawn at the canvas's new size.
export async function EmulateLaidOut(browser, emulate) {
  await browser.Emulate(emulate);
  await browser.UntilLaidOut(emulate.width, emulate.height);
}
