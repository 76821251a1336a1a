// What the least a web page can do to show a 640x480 page of 16 colours that changes as a
// game's animation does, for scripts/web-frame-cost to set beside QUAFFLIN's page: a timer at
// the given rate, a band of page rows changed each time, those rows enlarged by whole numbers
// into the canvas's own pixels and put on a desynchronized canvas, nothing else. With `beep`,
// each key press plays a beep at the browser's smallest buffer, rendered here into a buffer
// that the output plays, as the page's sound does, and the audio rests after a second of
// silence. Fitted to the screen as the page is (the viewport of the device, a canvas in its
// device pixels); its first picture is the whole page, and Minimal.firstPictureMs says when it
// was put on the canvas, for scripts/web-start-cost.
//   index.html?presents=18.2&rows=134&beep=1
'use strict';

const Minimal = (() => {
  const query = new URLSearchParams(location.search);
  const presentsPerSecond = Number(query.get('presents')) || 18.2;
  const canvasRowsPerPresent = Number(query.get('rows')) || 0;
  const beeps = query.get('beep') === '1';
  const kPageW = 640, kPageH = 480;

  const screen = document.getElementById('screen');
  const context = screen.getContext('2d', { alpha: false, desynchronized: true });
  const ratio = window.devicePixelRatio || 1;
  screen.width = Math.round(screen.getBoundingClientRect().width * ratio);
  screen.height = Math.round(screen.getBoundingClientRect().height * ratio);
  const scale = Math.max(1, Math.min(Math.floor(screen.width / kPageW), Math.floor(screen.height / kPageH)));
  const width = kPageW * scale, height = kPageH * scale;
  const x0 = (screen.width - width) >> 1, y0 = (screen.height - height) >> 1;
  const image = new ImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const page = new Uint8Array(kPageW * kPageH);
  const colours = Uint32Array.from({ length: 16 }, (_, i) => 0xff000000 | (i * 0x0f0f0f));
  const pageRows = Math.min(kPageH, Math.round(canvasRowsPerPresent / scale));
  let top = 0;
  let step = 0;
  const minimal = { state: 'ready', firstPictureMs: 0 };

  // The page rows from `first`, `count` of them, enlarged and put on the canvas.
  function PutRows(first, count) {
    for (let y = first; y < first + count; ++y) {
      const row = page.subarray(y * kPageW, (y + 1) * kPageW);
      // The page row enlarged into `scale` canvas rows.
      const out = y * scale * width;
      for (let x = 0; x < kPageW; ++x) {
        const c = colours[row[x]];
        for (let i = 0; i < scale; ++i) pixels[out + x * scale + i] = c;
      }
      for (let i = 1; i < scale; ++i) pixels.copyWithin(out + i * width, out, out + width);
    }
    context.putImageData(image, x0, y0, 0, first * scale, width, count * scale);
  }

  function Present() {
    ++step;
    if (step === 1) {
      for (let y = 0; y < kPageH; ++y) page.fill((y >> 4) & 15, y * kPageW, (y + 1) * kPageW);
      PutRows(0, kPageH);
      minimal.firstPictureMs = performance.now();
    } else if (pageRows > 0) {
      top = (top + 7) % (kPageH - pageRows + 1);
      for (let y = top; y < top + pageRows; ++y) {
        page.fill(step & 15, y * kPageW + (step * 3) % 500, y * kPageW + (step * 3) % 500 + 140);
      }
      PutRows(top, pageRows);
    }
    setTimeout(Present, 1000 / presentsPerSecond);
  }

  let audio = null;
  let restTimer = 0;
  function Beep() {
    if (!beeps) return;
    if (!audio) audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    if (audio.state !== 'running') audio.resume();
    // A tenth of a second of a square wave at 880 Hz.
    const frames = 4800;
    const buffer = audio.createBuffer(1, frames, 48000);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < frames; ++i) samples[i] = (Math.floor(i * 880 * 2 / 48000) & 1) ? -0.3 : 0.3;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start();
    clearTimeout(restTimer);
    restTimer = setTimeout(() => audio.suspend(), 1100);
  }
  window.addEventListener('keydown', (e) => { e.preventDefault(); Beep(); });

  Present();
  return minimal;
})();
