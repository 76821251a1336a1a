// A headless Chromium driven over its DevTools pipe (no WebSocket, no npm packages), and a
// static file server for the page: what the page's tests need from a real browser.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
};

// Serves each URL prefix from its folder, on 127.0.0.1 at a free port. `served` lists each
// request's path, status and the bytes sent for it (head and body).
export async function Serve(roots) {
  const served = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let body = 0;
    const end = res.end.bind(res);
    res.end = (data, ...rest) => {
      if (data) body += data.length;
      return end(data, ...rest);
    };
    res.on('finish', () => served.push({ path: url.pathname, status: res.statusCode,
                                         bytes: body + Buffer.byteLength(res._header || '') }));
    for (const [prefix, dir] of Object.entries(roots)) {
      if (!url.pathname.startsWith(prefix)) continue;
      let rel = decodeURIComponent(url.pathname.slice(prefix.length));
      if (rel === '') rel = 'index.html';
      const file = path.join(dir, path.normalize('/' + rel));
      fs.readFile(file, (err, data) => {
        if (err) {
          res.writeHead(404);
          res.end();
          return;
        }
        res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
        res.end(data);
      });
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, served, url: `http://127.0.0.1:${server.address().port}` };
}

// How long a wait on the page's own state may take (WAIT_LIMIT seconds, 60 unless set).
export const kWaitLimitMs = Number(process.env.WAIT_LIMIT || 60) * 1000;

// The keys of a simulated run played on the page at its moments, kept on the program's own
// clock: each step comes as long after the last key as in the simulated run (or, before any
// key, at its moment from the start), once the title is complete for the first key, and, once
// keys have been given, with every key taken and the program waiting for the next, its
// screen standing still. `settle` seconds after that wait began, too, where the screen's
// first key must wait (the menu's first beep after the title tune's last note). A slow
// machine makes the steps later, never sooner than the simulated run's.
export class Moments {
  constructor(browser) {
    this.browser = browser;
    this.keys = 0;     // the keys given to the program
    this.at = 0;       // the simulated run's moment of the last key
    this.clock = 0;    // the program's clock when it was given
  }

  async Until(at, { settle = 0, still = true } = {}) {
    if (this.keys === 0) await this.browser.UntilShown(kTitleDoneS);
    else if (still) await this.browser.UntilKeyWait(this.keys);
    let due = this.clock + (at - this.at);
    if (settle && this.keys) due = Math.max(due, (await this.browser.Evaluate('quafflinTest.figures.keyWaitAt')) + settle);
    await this.browser.UntilClock(due);
  }

  // A key given by `press` outside the simulated run's moments, then the program waiting for
  // the next, its screen standing still.
  async Step(press) {
    await this.Give(this.at, press);
    await this.browser.UntilKeyWait(this.keys);
  }

  // `n` keys the program has taken by other means (a held key's repeats), the last of them at
  // the simulated run's moment `at`: its clock is read now, after them.
  async Took(n, at) {
    this.clock = await this.browser.Clock();
    this.at = at;
    this.keys += n;
  }

  // The simulated run's moment that the program's clock stands for now.
  async SimNow() {
    return this.at + ((await this.browser.Clock()) - this.clock);
  }

  // `n` keys given by `press` at the simulated run's moment `at`; the program's clock is read
  // once they are in, so the next step is never sooner after them than in the simulated run.
  async Give(at, press, n = 1) {
    await press();
    this.clock = await this.browser.Clock();
    this.at = at;
    this.keys += n;
  }
}
// The title's last picture is drawn at about 6.1 s of the program's clock.
const kTitleDoneS = 5.9;

// A wait on the page's state that a test counts as one of its failures instead of ending on:
// const WaitFor = WaitOrFail(Fail); ... await WaitFor(browser, EXPRESSION, WHAT) is true once
// the page's EXPRESSION holds, false (and WHAT failed) when it did not within the limit.
export function WaitOrFail(fail) {
  return async (browser, expression, what) => {
    try {
      await browser.Until(what, expression);
      return true;
    } catch (e) {
      fail(`${what}: not so (${expression})`);
      return false;
    }
  };
}

export class Browser {
  // `scale` real pixels to the point, as on a HiDPI screen; `extraArgs` for Chromium itself.
  static async Launch(executable, { width, height, scale = 0, extraArgs = [] }) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-dev-shm-usage', '--mute-audio', '--remote-debugging-pipe',
      `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
    ];
    // Chromium's sandbox refuses to run as root; as anyone else it stays on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    if (scale) args.push(`--force-device-scale-factor=${scale}`);
    args.push(...extraArgs, 'about:blank');
    // In a process group of its own, so that its helpers end with it.
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
    const browser = new Browser(child, profile);
    const { targetInfos } = await browser.Send('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await browser.Send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    browser.session = sessionId;
    browser.targetId = target.targetId;
    // What the page says on its console, and what it throws, goes to the test's output.
    browser.listeners.push((message) => {
      if (message.method === 'Runtime.consoleAPICalled') {
        console.log('page console: ' + message.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        const d = message.params.exceptionDetails;
        console.log('page exception: ' + (d.exception ? d.exception.description : d.text));
      }
    });
    await browser.Send('Page.enable', {}, sessionId);
    await browser.Send('Runtime.enable', {}, sessionId);
    // A scale factor of 0 leaves the screen's own.
    await browser.Send('Emulation.setDeviceMetricsOverride',
      { width, height, deviceScaleFactor: scale ? 0 : 1, mobile: false }, sessionId);
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = false;
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-20000); });
    child.on('exit', () => {
      this.exited = true;
      for (const { reject } of this.waiting.values()) reject(new Error('Chromium ended:\n' + this.stderr));
      this.waiting.clear();
    });
    let pending = '';
    child.stdio[4].on('data', (chunk) => {
      pending += chunk.toString('utf8');
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        if (message.id !== undefined) {
          const call = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          if (!call) continue;
          if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
          else call.resolve(message.result);
        } else {
          for (const listener of this.listeners) listener(message);
        }
      }
    });
  }

  Send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error('Chromium ended:\n' + this.stderr));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Runs an expression in the page (awaiting a promise) and returns its value.
  async Evaluate(expression) {
    const { result, exceptionDetails } = await this.Send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true }, this.session);
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text}`);
    }
    return result.value;
  }

  async Navigate(url) {
    await this.Send('Page.navigate', { url }, this.session);
  }

  // Waits until the page's state is `want` ("ready", "running"); throws when it does not come
  // within the limit of the waits.
  async WaitForPageState(want) {
    await this.Until(`the page ${want}`, `typeof quafflinTest === "object" && quafflinTest.state() === ${JSON.stringify(want)}`);
  }

  // The waits on the page's own state: each looks every 20 ms and throws after kWaitLimitMs,
  // so that a loaded machine only makes the tests slower. Until(WHAT, EXPRESSION) waits for
  // an expression of the page to be true (an expression that throws is false).
  // EXPRESSION may be a function of the test's instead, true or a promise of true.
  async Until(what, expression) {
    const limit = Date.now() + kWaitLimitMs;
    const holds = typeof expression === 'function' ? expression : () => this.Evaluate(expression);
    for (;;) {
      if (await Promise.resolve().then(holds).catch(() => false)) return;
      if (Date.now() > limit) throw new Error(`no ${what} within ${kWaitLimitMs / 1000} s (${expression})`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // Until the page has drawn `n` more frames of its own: what a touch or an emulated screen
  // makes it do (scroll, zoom, lay out) is done by then.
  Frames(n) {
    return this.Evaluate(`new Promise((done) => {
      let left = ${n};
      const next = () => (--left > 0 ? requestAnimationFrame(next) : done(true));
      requestAnimationFrame(next);
    })`);
  }

  // The program's clock, in seconds from its start.
  Clock() { return this.Evaluate('quafflinTest.clock()'); }
  // Until the program's clock reads `seconds`.
  UntilClock(seconds) { return this.Until(`program's clock at ${seconds.toFixed(2)} s`, `quafflinTest.clock() >= ${seconds}`); }
  // Until the program has drawn a new picture at `seconds` of its clock or later.
  UntilShown(seconds) { return this.Until(`picture drawn at ${seconds.toFixed(2)} s`, `quafflinTest.figures.shownAt >= ${seconds}`); }
  // Until the program has taken `keys` keys and waits for another, its picture drawn: the
  // screen stands still at a prompt.
  UntilKeyWait(keys) { return this.Until(`wait for a key after ${keys} keys`, `quafflinTest.figures.keyWaitKeys >= ${keys}`); }
  // Until the page is laid out for a viewport of `width` x `height` CSS pixels: its keys and
  // picture placed for it, the canvas sized to its box in device pixels, and the program's
  // picture, if it has one, drawn there.
  UntilLaidOut(width, height) {
    return this.Until(`page laid out at ${width}x${height}`, `(() => {
      const screen = document.getElementById('screen');
      const box = screen.getBoundingClientRect();
      const ratio = devicePixelRatio || 1;
      const p = quafflinTest.figures.placement;
      const v = quafflinTest.touch().viewport;
      return innerWidth === ${width} && innerHeight === ${height} && v.width === ${width} && v.height === ${height} &&
             Math.abs(screen.width - box.width * ratio) <= 1 && Math.abs(screen.height - box.height * ratio) <= 1 &&
             (!p || (p.canvasWidth === screen.width && p.canvasHeight === screen.height));
    })()`);
  }

  // One key pressed and released, as the keyboard would: `key` and `code` as KeyboardEvent
  // has them, `keyCode` the Windows key code; `text` for a key that types.
  async Press({ key, code, keyCode, text, modifiers = 0 }) {
    const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
    await this.Send('Input.dispatchKeyEvent',
      { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, ...base }, this.session);
    await this.Send('Input.dispatchKeyEvent', { type: 'keyUp', ...base }, this.session);
  }

  // A key pushed down (`repeat`: the keyboard's own repeat of a key held down) and let go.
  async KeyDown({ key, code, keyCode, text, modifiers = 0 }, { repeat = false } = {}) {
    await this.Send('Input.dispatchKeyEvent',
      { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, key, code, autoRepeat: repeat,
        windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers }, this.session);
  }
  async KeyUp({ key, code, keyCode, modifiers = 0 }) {
    await this.Send('Input.dispatchKeyEvent',
      { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers }, this.session);
  }

  // Runs `source` in every page before the page's own scripts.
  async BeforeEachPage(source) {
    await this.Send('Page.addScriptToEvaluateOnNewDocument', { source }, this.session);
  }

  // The page's viewport, as if the window were resized (in points, `scale` real pixels each).
  async Resize(width, height, scale = 1) {
    await this.Send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false }, this.session);
  }

  // A phone or tablet (`mobile`, with a touch screen) or a desktop window: the viewport in
  // CSS pixels, `scale` device pixels to the CSS pixel.
  async Emulate({ width, height, scale = 1, mobile = false, touch = mobile }) {
    const orientation = width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 };
    await this.Send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor: scale, mobile, screenWidth: width, screenHeight: height,
      screenOrientation: mobile ? orientation : undefined,
    }, this.session);
    await this.Send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: touch ? 5 : 1 }, this.session);
  }

  // Fingers on the touch screen: each of `points` ({x, y} in CSS pixels) goes down at once
  // and lifts at once.
  async Touch(type, points) {
    await this.Send('Input.dispatchTouchEvent',
      { type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })) }, this.session);
  }

  async Tap(x, y) {
    await this.Touch('touchStart', [{ x, y }]);
    await this.Touch('touchEnd', []);
  }

  // One finger from (x0, y0) to (x1, y1) in `steps` moves.
  async Swipe(x0, y0, x1, y1, steps = 10) {
    await this.Touch('touchStart', [{ x: x0, y: y0 }]);
    for (let i = 1; i <= steps; ++i) {
      await this.Touch('touchMove', [{ x: x0 + (x1 - x0) * i / steps, y: y0 + (y1 - y0) * i / steps }]);
    }
    await this.Touch('touchEnd', []);
  }

  async Screenshot(file) {
    const { data } = await this.Send('Page.captureScreenshot', { format: 'png' }, this.session);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  // Hides the page as a tab in the background does (another tab comes to the front), or shows
  // it again.
  async Hide() {
    if (this.cover) return;
    const { targetId } = await this.Send('Target.createTarget', { url: 'about:blank' });
    this.cover = targetId;
  }

  async Show() {
    if (!this.cover) return;
    await this.Send('Target.closeTarget', { targetId: this.cover });
    this.cover = null;
    // The page's own target: the list of targets may still hold the cover while it closes.
    await this.Send('Target.activateTarget', { targetId: this.targetId });
  }

  // The browser's processes, for their CPU times in /proc.
  Pid() { return this.child.pid; }

  async Close() {
    if (!this.exited) {
      try {
        await Promise.race([this.Send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
      } catch (e) { /* already gone */ }
      if (!this.exited) this.child.kill('SIGKILL');
      if (!this.exited) await new Promise((resolve) => this.child.once('exit', resolve));
    }
    try {
      process.kill(-this.child.pid, 'SIGKILL');
    } catch (e) { /* the whole group has ended */ }
    // A helper may still be writing to the profile as it ends.
    for (let i = 0; i < 20; ++i) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        break;
      } catch (e) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
}

// Defines ReadShotAndScreen(url) in the page, for the comparisons: the shot's pixels
// (`wanted`), where the program placed its picture (`p`), the canvas and its pixels read at
// the page's own pixel size (`screen`, `shown`); or `error` when the sizes do not agree.
export const kReadShot = `
  window.ReadShotAndScreen = async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const want = document.createElement('canvas');
    want.width = image.width;
    want.height = image.height;
    const wantContext = want.getContext('2d');
    wantContext.drawImage(image, 0, 0);
    const wanted = wantContext.getImageData(0, 0, want.width, want.height).data;
    const p = quafflinTest.figures.placement;
    if (!p || p.width !== image.width || p.height !== image.height) {
      return { error: 'the page shows ' + (p ? p.width + 'x' + p.height : 'nothing') +
                      ', the shot is ' + image.width + 'x' + image.height };
    }
    const screen = document.getElementById('screen');
    const shown = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    return { wanted, p, screen, shown };
  };`;

// Defines CompareWithShot(url) in the page: the canvas, read at the page's own pixel size, against
// a shot of the simulated run (and black around the picture); the count of pixels that differ
// and the first of them.
export const kCompare = kReadShot + `
  window.CompareWithShot = async (url) => {
    const read = await ReadShotAndScreen(url);
    if (read.error) return read;
    const { wanted, p, screen, shown } = read;
    let differ = 0;
    let first = null;
    // Around the picture the screen is black.
    for (let sy = 0; sy < screen.height; ++sy) {
      for (let sx = 0; sx < screen.width; ++sx) {
        if (sx >= p.x && sx < p.x + p.destWidth && sy >= p.y && sy < p.y + p.destHeight) continue;
        const s = (sy * screen.width + sx) * 4;
        if (shown[s] || shown[s + 1] || shown[s + 2]) {
          if (!first) first = { screenX: sx, screenY: sy, shown: [shown[s], shown[s + 1], shown[s + 2]], wanted: 'black' };
          ++differ;
        }
      }
    }
    for (let py = 0; py < p.height; ++py) {
      const sy = Math.floor(p.y + (py + 0.5) * p.destHeight / p.height);
      for (let px = 0; px < p.width; ++px) {
        const sx = Math.floor(p.x + (px + 0.5) * p.destWidth / p.width);
        const s = (sy * screen.width + sx) * 4;
        const w = (py * p.width + px) * 4;
        if (shown[s] !== wanted[w] || shown[s + 1] !== wanted[w + 1] || shown[s + 2] !== wanted[w + 2]) {
          if (!first) first = { x: px, y: py, shown: [shown[s], shown[s + 1], shown[s + 2]],
                                wanted: [wanted[w], wanted[w + 1], wanted[w + 2]] };
          ++differ;
        }
      }
    }
    return { differ, first, placement: p.destWidth + 'x' + p.destHeight + '+' + p.x + '+' + p.y + ' of ' + screen.width + 'x' + screen.height };
  };`;

export const Keys = {
  space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  enter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' },
  esc: { key: 'Escape', code: 'Escape', keyCode: 27 },
  up: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
  f11: { key: 'F11', code: 'F11', keyCode: 122 },
  ctrlF8: { key: 'F8', code: 'F8', keyCode: 119, modifiers: 2 },
  altEnter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r', modifiers: 1 },
  down: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
  left: { key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37 },
  right: { key: 'ArrowRight', code: 'ArrowRight', keyCode: 39 },
};
