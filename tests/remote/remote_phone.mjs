// A phone of the remote in headless Chromium: opens the joining address on an emulated phone,
// enters the code, reloads (and must come back without it), then taps the touch bar's keys,
// one phase at a time. Before each phase it prints "ready N" and waits for the file WORK/go-N,
// so that the test can look at the window between phases; each phase is keys separated by
// commas. Each key after the first waits until the program has taken every key tapped before
// it and waits for the next, as the window's log of shown pictures SHOWN_LOG tells.
//   node remote_phone.mjs CHROMIUM URL CODE WORK SHOWN_LOG PHASE...
import fs from 'node:fs';
import { Browser } from '../web/browser.mjs';

const [chromium, url, code, work, shownLog, ...phases] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kWaitLimitMs = Number(process.env.WAIT_LIMIT || 60) * 1000;

// The keys the program had taken at its last wait for a key alone.
function KeysAtKeyWait() {
  let keys = -1;
  const text = fs.existsSync(shownLog) ? fs.readFileSync(shownLog, 'utf8') : '';
  for (const m of text.matchAll(/^# key-wait \S+ keys (\d+)$/gm)) keys = Number(m[1]);
  return keys;
}

async function UntilKeyWait(keys) {
  for (const limit = Date.now() + kWaitLimitMs; KeysAtKeyWait() < keys; await sleep(20)) {
    if (Date.now() > limit) throw new Error(`the program did not wait for a key after ${keys} keys within ${kWaitLimitMs / 1000} s`);
  }
}

// Waits for `expression` to hold in the page, within the limit of the waits; while the page is
// still loading (its elements not there yet) it does not hold.
async function Until(browser, expression, what) {
  await browser.Until(what, `(() => { try { return !!(${expression}); } catch (e) { return false; } })()`)
    .catch(() => { throw new Error(`the phone never showed ${what}`); });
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
  let tapped = 0;
  for (let n = 0; n < phases.length; ++n) {
    console.log(`ready ${n}`);
    while (!fs.existsSync(`${work}/go-${n}`)) await sleep(50);
    for (const key of phases[n].split(',')) {
      if (tapped) await UntilKeyWait(tapped);
      await TapKey(browser, key);
      ++tapped;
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
