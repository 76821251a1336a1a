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
};

// Serves each URL prefix from its folder, on 127.0.0.1 at a free port.
export async function Serve(roots) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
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
  return { server, url: `http://127.0.0.1:${server.address().port}` };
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

  // One key pressed and released, as the keyboard would: `key` and `code` as KeyboardEvent
  // has them, `keyCode` the Windows key code; `text` for a key that types.
  async Press({ key, code, keyCode, text, modifiers = 0 }) {
    const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
    await this.Send('Input.dispatchKeyEvent',
      { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, ...base }, this.session);
    await this.Send('Input.dispatchKeyEvent', { type: 'keyUp', ...base }, this.session);
  }

  // The page's viewport, as if the window were resized (in points, `scale` real pixels each).
  async Resize(width, height, scale = 1) {
    await this.Send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false }, this.session);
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
    const { targetInfos } = await this.Send('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page');
    if (target) await this.Send('Target.activateTarget', { targetId: target.targetId });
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

export const Keys = {
  space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  enter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' },
  esc: { key: 'Escape', code: 'Escape', keyCode: 27 },
  up: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
  f11: { key: 'F11', code: 'F11', keyCode: 122 },
  ctrlF8: { key: 'F8', code: 'F8', keyCode: 119, modifiers: 2 },
  altEnter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r', modifiers: 1 },
  down: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
};
