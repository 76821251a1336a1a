// A phone of the remote in headless Chromium: opens the joining address on an emulated phone,
// enters the code, reloads (and must come back without it), then taps the touch bar's keys, one phase at a time. Before each phase it
// prints "ready N" and waits for the file WORK/go-N, so that the test can look at the window
// between phases; each phase is keys separated by commas, with PAUSE seconds after each key.
//   node remote_phone.mjs CHROMIUM URL CODE WORK PAUSE PHASE...
import fs from 'node:fs';
import { Browser } from '../web/browser.mjs';

const [chromium, url, code, work, pause, ...phases] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits for `expression` to hold in the page; while the page is still loading (its elements
// not there yet) it does not hold.
async function Until(browser, expression, what) {
  for (let i = 0; i < 400; ++i) {
    if (await browser.Evaluate(`(() => { try { return !!(${expression}); } catch (e) { return false; } })()`)) return;
    await sleep(50);
  }
  throw new Error(`the phone never showed ${what}`);
}

async function TapKey(browser, name) {
  const box = await browser.Evaluate(`(() => {
    const r = document.querySelector('#bar .key[data-key="${name}"]').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
  })()`);
  if (box.w < 48 || box.h < 48) throw new Error(`the ${name} key is ${box.w}x${box.h}, too small for a thumb`);
  await browser.Tap(box.x, box.y);
}

const browser = await Browser.Launch(chromium, { width: 393, height: 851 });
let status = 0;
try {
  await browser.Emulate({ width: 393, height: 851, scale: 2.75, mobile: true });
  await browser.Navigate(url);
  await Until(browser, `!document.getElementById('join').hidden`, 'the code form');
  await browser.Evaluate(`(() => { const c = document.getElementById('code'); c.value = '${code}';
    document.getElementById('join').requestSubmit(); return true; })()`);
  await Until(browser, `!document.getElementById('remote').hidden`, 'the touch bar');
  console.log('joined');
  // A phone that reloads (or slept) comes back by itself: its session, not a second code.
  await browser.Navigate(url);
  await Until(browser, `!document.getElementById('remote').hidden &&
    document.getElementById('status').textContent === 'joined'`, 'the touch bar again after a reload');
  console.log('joined again after a reload, without the code');
  for (let n = 0; n < phases.length; ++n) {
    console.log(`ready ${n}`);
    while (!fs.existsSync(`${work}/go-${n}`)) await sleep(50);
    for (const key of phases[n].split(',')) {
      await TapKey(browser, key);
      await sleep(Number(pause) * 1000);
    }
  }
  console.log('done');
} catch (e) {
  console.log(`FAIL: ${e.message}`);
  status = 1;
} finally {
  await browser.Close();
}
process.exit(status);
