// The page's input in headless Chromium: a gamepad, put in place before the page loads (the
// Gamepad API's list replaced, then a `gamepadconnected` event), starts the page with A and
// takes its D-pad and A to the menu and into THIRTEEN BEERS, the canvas then equal to
// quafflin-sim's shots of the same keys; the pad is read only while it is connected. Then a
// held arrow at SCREW THE DEALER's guess, as the keyboard sends it (repeated key presses marked
// `repeat`, 1.5 s, then the release): the marker stops at the release, the program taking none of
// its repeats after it and making at most the one step under way (its moment is printed: one
// step of the marker after its key, later on a starved machine).
//   node page_input_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, kCompare, Keys, Moments, Serve } from './browser.mjs';

const [pageDir, sim, chromium] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: page_input_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-web-input-'));
const keep = !!process.env.KEEP;
const kSeed = 11;
const kWidth = 1280;
const kHeight = 960;
// The standard mapping's buttons.
const A = 0, B = 1, kDpadUp = 12, kDpadDown = 13;

// A pad of the standard mapping that the test sets button by button; `Read()` is true once the
// page has read the pad since its last change.
const kPad = `(() => {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                timestamp: 0, axes: [0, 0, 0, 0], buttons };
  window.TestPad = {
    reads: 0,
    readsAtSet: 0,
    Set(i, on) {
      buttons[i] = { pressed: on, touched: on, value: on ? 1 : 0 };
      pad.timestamp = performance.now();
      this.readsAtSet = this.reads;
    },
    Read() { return this.reads > this.readsAtSet; },
    Unplug() { pad.connected = false; window.dispatchEvent(new Event('gamepaddisconnected')); },
  };
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => { ++window.TestPad.reads; return pad.connected ? [pad, null, null, null] : [null, null, null, null]; },
  });
  window.addEventListener('load', () => window.dispatchEvent(new Event('gamepadconnected')));
})();`;

// Each new picture the page draws, and the moment the last key was let go with the keys the
// program had taken by then.
const kWatch = `(() => {
  window.Frames = [];
  quafflinTest.watch('present', (...args) => {
    if (args[1]) window.Frames.push(performance.now());
  });
  window.addEventListener('keyup', () => {
    window.ReleasedAt = performance.now();
    window.TakenAtRelease = quafflinTest.keysTaken();
  }, { capture: true });
})()`;

// The pad's presses, each held until the page has read it, at their moments (seconds after the
// page started, on the program's clock: tests/web/browser.mjs's Moments), and the shots; the
// same keys for the simulated run. The menu's first key comes 0.7 s after the menu waits.
const kSteps = [
  { at: 7.8, button: kDpadDown, key: 'down' },  // any key: the title gives way to the menu
  { at: 8.8, shot: 'menu', settle: 0.7 },
  { at: 8.8, button: kDpadDown, key: 'down' },
  { at: 9.2, button: kDpadUp, key: 'up' },
  { at: 9.6, shot: 'menu_thirteen' },
  { at: 9.6, button: A, key: 'enter' },
  { at: 11.4, shot: 'thirteen_beers' },
  { at: 11.4, button: B, key: 'esc' },
  { at: 12.4, shot: 'menu_after' },
];

function SimScript() {
  let now = 0;
  const words = [];
  for (const step of kSteps) {
    if (step.at > now) {
      words.push(`wait ${(step.at - now).toFixed(2)}`);
      now = step.at;
    }
    if (step.shot) words.push(`shot ${path.join(work, step.shot + '.png')}`);
    if (step.key) words.push(step.key);
  }
  return words.join(' ');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}


async function CompareShot(browser, name) {
  const result = await browser.Evaluate(`CompareWithShot('/shots/${name}.png')`);
  if (result.error) Fail(`${name}: ${result.error}`);
  else if (result.differ) Fail(`${name}: ${result.differ} pixels differ from the simulated shot`);
  else console.log(`${name}: 0 pixels differ`);
}

// A button pressed until the page has read it, then let go.
async function Tap(browser, button) {
  await browser.Evaluate(`TestPad.Set(${button}, true)`);
  await browser.Until(`the pad read with button ${button} down`, 'TestPad.Read()');
  await browser.Evaluate(`TestPad.Set(${button}, false)`);
  await browser.Until(`the pad read with button ${button} up`, 'TestPad.Read()');
}

const simRun = spawnSync(sim, ['--seed', String(kSeed), '--keys', SimScript()], { encoding: 'utf8' });
if (simRun.status !== 0) {
  console.log(`FAIL: quafflin-sim exited with ${simRun.status}: ${simRun.stderr}`);
  process.exit(1);
}

const { server, url } = await Serve({ '/shots/': work, '/': pageDir });
const browser = await Browser.Launch(chromium, { width: kWidth, height: kHeight });
try {
  await browser.BeforeEachPage(kPad);
  await browser.Navigate(`${url}/?seed=${kSeed}`);
  await browser.WaitForPageState('ready');
  await browser.Evaluate(kCompare);
  // A on the pad starts the page, as a key does; the program does not see it.
  await browser.Evaluate(`TestPad.Set(${A}, true)`);
  await browser.WaitForPageState('running');
  await browser.Until('the pad read with A down', 'TestPad.Read()');
  await browser.Evaluate(`TestPad.Set(${A}, false)`);
  const moments = new Moments(browser);
  for (const step of kSteps) {
    await moments.Until(step.at, { settle: step.settle });
    if (step.shot) await CompareShot(browser, step.shot);
    if (step.button !== undefined) await moments.Give(step.at, () => Tap(browser, step.button));
  }
  // Unplugged, the pad is no longer read: none in the second after the page stopped polling.
  await browser.Evaluate('TestPad.Unplug()');
  await browser.Until('the pads no longer polled', '!quafflinTest.pads().polling');
  const before = await browser.Evaluate('TestPad.reads');
  await sleep(1000);  // the reads in a second of real time are what is counted
  const reads = (await browser.Evaluate('TestPad.reads')) - before;
  const polling = await browser.Evaluate('quafflinTest.pads().polling');
  console.log(`pad reads in the second after it was unplugged: ${reads}`);
  if (reads !== 0 || polling) Fail(`the page still reads the gamepads with none connected (${reads} reads)`);
  // With no pad in use the page listens for one only in turns, a second at a time: a page
  // that listens has the browser read its gamepad devices all the time. A share of real time,
  // looked at every 0.1 s.
  {
    let on = 0, samples = 0, turns = 0, last = null;
    for (const t0 = Date.now(); Date.now() - t0 < 10500; await sleep(100)) {
      const listening = await browser.Evaluate('quafflinTest.pads().listening');
      ++samples;
      if (listening) ++on;
      if (listening && last === false) ++turns;
      last = listening;
    }
    console.log(`with no pad: listening for pads ${(100 * on / samples).toFixed(0)} % of the time, ${turns} turns in 10.5 s`);
    if (on / samples > 0.35 || turns < 2) Fail(`with no pad the page listens ${(100 * on / samples).toFixed(0)} % of the time in ${turns} turns`);
  }

  // SCREW THE DEALER, three players, at the first guess, each key once the screen waits for it.
  await browser.UntilKeyWait(moments.keys);
  for (const key of ['down', 'enter', 'right', 'enter']) await moments.Step(() => browser.Press(Keys[key]));
  await browser.Evaluate(kWatch);
  // Right held for 1.5 s: the keyboard repeats it 30 times a second (the hold is real time, as
  // a player's).
  const held = Date.now();
  await browser.KeyDown(Keys.right);
  while (Date.now() - held < 1500) {
    await sleep(33);
    await browser.KeyDown(Keys.right, { repeat: true });
  }
  await browser.KeyUp(Keys.right);
  // The marker has stopped once the program has taken every key it was given and waits for
  // another.
  await browser.Until('the program at rest after the release',
                      'quafflinTest.figures.keyWaitKeys === quafflinTest.keysTaken()');
  const { frames, released, taken, atRest } = await browser.Evaluate(
    '({ frames: window.Frames, released: window.ReleasedAt, taken: window.TakenAtRelease, atRest: quafflinTest.keysTaken() })');
  const during = frames.filter((t) => t <= released).length;
  const after = frames.length - during;
  const last = frames.length ? frames[frames.length - 1] : 0;
  console.log(`held Right: ${during} pictures while held, ${after} after the release, the last ${((last - released) / 1000).toFixed(3)} s after it;` +
              ` ${taken} keys taken by the release, ${atRest} at rest`);
  if (during < 4) Fail(`the marker moved only ${during} times in 1.5 s of a held arrow`);
  if (atRest !== taken) Fail(`the program took ${atRest - taken} of the arrow's repeats after its release`);
  if (after > 1) Fail(`the marker moved on ${after} times after the release`);
} catch (e) {
  Fail(e.message);
} finally {
  await browser.Close();
  server.close();
  if (keep) console.log(`files kept in ${work}`);
  else fs.rmSync(work, { recursive: true, force: true });
}
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
