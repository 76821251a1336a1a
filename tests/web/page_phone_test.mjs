// The page on a phone, in headless Chromium with a Pixel 5's screen (393x851 CSS pixels, 2.75
// device pixels to the CSS pixel, a touch screen), against the simulated machine:
// - before the start, at phone, tablet and small sizes, the overlay says "Tap to start" over
//   the picture and never over a key of the bar;
// - in portrait the strip first says that turning the phone gives a larger picture;
// - a held Down of the touch bar moves the menu's marker more than once and stops at the
//   release (no repeat taken after it, at most the one step under way; its moment printed),
//   the canvas then equal to the simulated run with as many Downs;
// - through THIRTEEN BEERS' first three turns and a DRINKING SEVEN deal, after each step the
//   caption strip (in type at least 20 CSS pixels tall) and the live region say the
//   announcements the simulated run with the same seed and keys makes at that moment, read
//   in the accessibility tree (a drink assertive, the rest polite), and a drink vibrates;
//   each turn and drink reaches the page as the picture showing its message is drawn;
// - with the caption showing, in each layout (phone portrait and landscape, tablet portrait
//   and landscape) nothing covers the picture, from the elements' boxes;
// - EXIT by taps: the end screen says "Tap to start again" and stays, the page loaded once;
//   a new tap starts it again.
// Then a 4:3 desktop window and a wide one, with the keyboard, through THIRTEEN BEERS' first
// turn: nothing covers the picture, the wide one shows the caption in its side bar, and the
// drink flashes it; then POWER HOUR's caption gives the minute and the seconds to its DRINK!.
// Before that, every game's drinks on the simulated machine are worded as the program prints them.
//   node page_phone_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM
// SCREENSHOTS=DIR keeps a screenshot of each layout there.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, Keys, Moments, Serve, WaitOrFail } from './browser.mjs';
import { EmulateLaidOut, kCompareAtAnySize, kPageBoxes, LayoutProblems } from './page_checks.mjs';

const [pageDir, sim, chromium] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: page_phone_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-phone-'));
const screenshots = process.env.SCREENSHOTS || '';
// A seed whose first DRINKING SEVEN deal after the three turns of THIRTEEN BEERS makes a player
// drink.
const kSeed = 9;

const kPhone = { width: 393, height: 851, scale: 2.75, mobile: true };
const kPhoneLandscape = { ...kPhone, width: 851, height: 393 };
const kTabletPortrait = { width: 820, height: 1180, scale: 2, mobile: true };
const kTabletLandscape = { width: 1180, height: 820, scale: 2, mobile: true };
const kHoldMs = 1300;

let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));

// Waits for the page's state, within the limit of the waits (tests/web/browser.mjs).
const WaitFor = WaitOrFail(Fail);

// The simulated run of `steps` ({at, sim, shot}): its shots in the work folder and its trace's
// announcements, each with its moment.
function SimRun(steps, name) {
  let now = 0;
  const words = [];
  for (const step of steps) {
    if (step.at > now) {
      words.push(`wait ${(step.at - now).toFixed(2)}`);
      now = step.at;
    }
    if (step.shot) words.push(`shot ${path.join(work, step.shot + '.png')}`);
    if (step.sim) words.push(step.sim);
  }
  const trace = path.join(work, name + '.trace');
  const run = spawnSync(sim, ['--seed', String(kSeed), '--trace', trace, '--keys', words.join(' ')], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`quafflin-sim exited with ${run.status}: ${run.stderr}`);
  const lines = fs.readFileSync(trace, 'utf8').split('\n');
  const tells = [];
  const prints = [];
  for (const line of lines) {
    let m = /^(\d+\.\d+) tell (\{.*\})$/.exec(line);
    if (m) tells.push({ at: Number(m[1]), json: m[2] });
    m = /^(\d+\.\d+) print \d+ \d+ "(.*)"$/.exec(line);
    if (m) prints.push({ at: Number(m[1]), text: m[2] });
  }
  return { tells, prints };
}

function ShotUrl(name) {
  return 'data:image/png;base64,' + fs.readFileSync(path.join(work, name + '.png')).toString('base64');
}

async function CompareShot(browser, name) {
  const result = await browser.Evaluate(`CompareWithShot(${JSON.stringify(ShotUrl(name))})`);
  if (result.error) Fail(`${name}: ${result.error}`);
  else if (result.differ) Fail(`${name}: ${result.differ} pixels differ (shown at ${result.placement}), the first at ${JSON.stringify(result.first)}`);
  else console.log(`${name}: 0 pixels differ (shown at ${result.placement})`);
}

// The caption's box and type, and the boxes of the overlay's words, for the layout checks.
const kCaptionBoxes = `
  window.CaptionBoxes = () => {
    const strip = document.getElementById('caption');
    const r = strip.getBoundingClientRect();
    const lines = [...strip.querySelectorAll('.line')].map((l) => ({ text: l.textContent, px: parseFloat(getComputedStyle(l).fontSize) }));
    const words = [...document.querySelectorAll('#overlay h1, #overlay-text')].map((e) => {
      const b = e.getBoundingClientRect();
      return { name: e.id || e.tagName, x: b.left, y: b.top, width: b.width, height: b.height };
    });
    return { strip: strip.hidden ? null : { x: r.left, y: r.top, width: r.width, height: r.height }, lines, words,
             note: quafflinTest.captions().note, overlay: document.getElementById('overlay').hidden ? '' : document.getElementById('overlay-text').textContent };
  };`;

function Overlap(a, b) {
  const e = 0.5;
  return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

// Every key and button, the caption strip among them, clear of the picture and of each other;
// with `caption`, the strip shows there in type at least 20 CSS pixels tall. The page is laid
// out already (EmulateLaidOut).
async function CheckLayout(browser, name, want) {
  const boxes = await browser.Evaluate('PageBoxes()');
  const caption = await browser.Evaluate('CaptionBoxes()');
  const problems = LayoutProblems(boxes, want);
  const p = boxes.picture;
  console.log(`${name}: ${boxes.layout}, picture ${p ? `${p.width.toFixed(0)}x${p.height.toFixed(0)}+${p.x.toFixed(0)}+${p.y.toFixed(0)}` : 'none'}` +
              ` in ${boxes.viewport.width}x${boxes.viewport.height}, caption ` +
              (caption.strip ? `${caption.strip.width.toFixed(0)}x${caption.strip.height.toFixed(0)}+${caption.strip.x.toFixed(0)}+${caption.strip.y.toFixed(0)}` +
                               ` saying ${JSON.stringify(caption.lines.map((l) => `${l.text} (${l.px} px)`))}` : 'none'));
  for (const problem of problems) Fail(`${name}: ${problem}`);
  if (want.caption !== undefined && want.caption !== !!caption.strip) Fail(`${name}: the caption ${caption.strip ? 'shows' : 'does not show'}`);
  if (caption.strip) {
    if (!caption.lines.length) Fail(`${name}: the caption is empty`);
    for (const line of caption.lines) if (line.px < 20) Fail(`${name}: the caption's "${line.text}" is ${line.px} CSS pixels tall`);
  }
  if (screenshots) await browser.Screenshot(path.join(screenshots, name + '.png'));
}

// The live regions as the accessibility tree holds them: each region's politeness and words.
async function LiveRegions(browser) {
  const { nodes } = await browser.Send('Accessibility.getFullAXTree', {}, browser.session);
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const Text = (n) => {
    if (!n) return '';
    if (n.role && (n.role.value === 'StaticText' || n.role.value === 'InlineTextBox')) return n.name ? n.name.value : '';
    return (n.childIds || []).map((id) => Text(byId.get(id))).filter((t) => t).join(' ');
  };
  const regions = [];
  let canvas = null;
  for (const n of nodes) {
    const live = (n.properties || []).find((p) => p.name === 'live');
    const root = (n.properties || []).find((p) => p.name === 'liveRegionRoot');
    if (live && (!root || root.value.relatedNodes?.[0]?.backendDOMNodeId === n.backendDOMNodeId) && live.value.value !== 'off') {
      const atomic = (n.properties || []).find((p) => p.name === 'atomic');
      if (n.role && n.role.value !== 'StaticText' && n.role.value !== 'InlineTextBox') {
        regions.push({ live: live.value.value, atomic: atomic ? atomic.value.value : false, text: Text(n) });
      }
    }
    if (n.role && n.role.value === 'image' && n.name && /QUAFFLIN/.test(n.name.value)) canvas = n.name.value;
  }
  return { regions, canvas };
}

// The announcements of the simulated run standing at the moment `at`: those of the last
// moment before it that made any (a key at `at` itself comes after the check).
function Expected(tells, at) {
  const before = tells.filter((t) => t.at < at - 1e-6);
  if (!before.length) return null;
  const moment = before[before.length - 1].at;
  return before.filter((t) => t.at === moment);
}

async function CheckWords(browser, tells, prints, at, name) {
  const told = Expected(tells, at);
  if (!told) {
    Fail(`${name}: the simulated run has said nothing by ${at} s`);
    return;
  }
  const want = await browser.Evaluate(`(() => {
    const all = ${JSON.stringify(told.map((t) => t.json))}.map((j) => quafflinTest.words(JSON.parse(j))).filter((w) => w);
    return { lines: all.map((w) => w.line).slice(-2), said: all.map((w) => w.line).join('. '), drink: all.some((w) => w.drink) };
  })()`);
  const caption = await browser.Evaluate('CaptionBoxes()');
  const shown = caption.lines.map((l) => l.text);
  const { regions, canvas } = await LiveRegions(browser);
  const speaking = regions.filter((r) => r.text);
  const region = speaking.length === 1 ? speaking[0] : null;
  console.log(`${name}: told ${told.map((t) => t.json).join(' ')}; caption ${JSON.stringify(shown)};` +
              ` live ${region ? `${region.live} "${region.text}"` : JSON.stringify(regions)}; canvas "${canvas}"`);
  if (JSON.stringify(shown) !== JSON.stringify(want.lines)) Fail(`${name}: the caption says ${JSON.stringify(shown)}, not ${JSON.stringify(want.lines)}`);
  if (!region) Fail(`${name}: ${speaking.length} live regions speak: ${JSON.stringify(regions)}`);
  else {
    if (region.text !== want.said) Fail(`${name}: the live region says "${region.text}", not "${want.said}"`);
    if (region.live !== (want.drink ? 'assertive' : 'polite')) Fail(`${name}: the live region is ${region.live}`);
  }
  if (!canvas) Fail(`${name}: the canvas has no label in the accessibility tree`);
  // A drink's words are the program's own message, printed at the same moment.
  if (want.drink) {
    const printed = prints.filter((p) => Math.abs(p.at - told[0].at) < 1e-6).map((p) => p.text);
    const line = want.lines[want.lines.length - 1];
    if (!printed.includes(line)) Fail(`${name}: the caption's "${line}" is not what the program printed: ${JSON.stringify(printed)}`);
  }
}

// The steps on the phone, at their moments in seconds after the start tap, on the program's
// clock (tests/web/browser.mjs's Moments); `sim` is the same key for the simulated machine.
// Every check comes at a moment the screen stands still, and waits for it. The menu's first
// key comes 0.7 s after the menu waits.
const kBefore = [
  { at: 7.8, tap: 'picture', sim: 'space' },
  { at: 8.8, shot: 'menu', settle: 0.7 },
  { at: 9.0, hold: 'ArrowDown' },
];
// After the hold, with `held` Downs taken: the marker back on THIRTEEN BEERS, three turns, the
// menu again, DRINKING SEVEN's deal, then EXIT.
function After(held) {
  const steps = [{ at: 11.0, shot: 'menu_held', words: 'menu_held' }];
  for (let i = 0; i < held; ++i) steps.push({ at: 11.0 + 0.25 * i, tap: 'ArrowUp', sim: 'up' });
  steps.push(
    { at: 13.0, tap: 'Enter', sim: 'enter' },
    { at: 13.8, tap: 'Enter', sim: 'enter' },
    { at: 15.8, words: 'turn_1', shot: 'turn_1' },
    { at: 15.8, tap: 'picture', sim: 'space' },
    { at: 17.8, words: 'turn_2' },
    { at: 17.8, tap: ' ', sim: 'space' },
    { at: 19.8, words: 'turn_3', shot: 'turn_3' },
    { at: 19.8, tap: 'Escape', sim: 'esc' },
    { at: 20.8, words: 'menu_again' });
  for (let i = 0; i < 4; ++i) steps.push({ at: 20.8 + 0.3 * i, tap: 'ArrowDown', sim: 'down' });
  steps.push(
    { at: 22.1, tap: 'Enter', sim: 'enter' },
    { at: 22.8, tap: 'Enter', sim: 'enter' },
    { at: 26.0, words: 'deal', shot: 'deal', layouts: true });
  return steps;
}
const kLayouts = [
  { name: 'phone_portrait', emulate: kPhone, layout: 'portrait', caption: true },
  { name: 'phone_landscape', emulate: kPhoneLandscape, layout: 'landscape', caption: true },
  { name: 'tablet_portrait', emulate: kTabletPortrait, layout: 'portrait', caption: true },
  { name: 'tablet_landscape', emulate: kTabletLandscape, layout: 'landscape', caption: true },
];
// The start overlay at these sizes: its words over the picture, clear of the keys.
const kStartSizes = [kPhone, kPhoneLandscape, kTabletPortrait, kTabletLandscape,
  { width: 320, height: 568, scale: 2, mobile: true }, { width: 568, height: 320, scale: 2, mobile: true },
  { width: 360, height: 740, scale: 3, mobile: true }, { width: 740, height: 360, scale: 3, mobile: true },
  { width: 1024, height: 1366, scale: 2, mobile: true }, { width: 1366, height: 1024, scale: 2, mobile: true }];

async function Spot(browser, target) {
  const selector = target === 'picture' ? '#screen' : target === 'overlay' ? '#overlay' : target === 'full' ? '#full'
                                                                                         : `.key[data-key="${target}"]`;
  return browser.Evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
}

// Each new picture the page draws, and each announcement it is handed, with whether it came in
// the same run of the program as a new picture (the run ends when the program next waits,
// which is when the promise jobs queued during it run).
const kWatchFrames = `(() => {
  window.Frames = [];
  window.Told = [];
  let drawing = false;
  quafflinTest.watch('present', (...args) => {
    if (args[1]) {
      window.Frames.push(performance.now());
      if (!drawing) queueMicrotask(() => { drawing = false; });
      drawing = true;
    }
  });
  quafflinTest.watch('tell', (json) => {
    window.Told.push({ json, withPicture: drawing });
  });
})()`;

// A turn or a drink comes with its message: the page hears of it as it draws the picture that
// shows the message, in the same turn of the browser's loop.
async function CheckMoments(browser, where) {
  const told = (await browser.Evaluate('window.Told')).filter((t) => /"kind":"(turn|drink)"/.test(t.json));
  console.log(`${where}: ${told.filter((t) => t.withPicture).length} of ${told.length} turns and drinks handed over with the picture showing them`);
  if (!told.length) Fail(`${where}: no turn or drink reached the page`);
  for (const t of told) if (!t.withPicture) Fail(`${where}: ${t.json} came apart from the picture showing it`);
}

async function Phone(url) {
  const browser = await Browser.Launch(chromium, { width: kPhone.width, height: kPhone.height });
  // The page's loads in this tab, counted before each load's own scripts run.
  const Loads = () => browser.Evaluate('Number(sessionStorage.getItem("loads"))');
  try {
    await browser.Send('Accessibility.enable', {}, browser.session);
    await browser.BeforeEachPage('sessionStorage.setItem("loads", Number(sessionStorage.getItem("loads")) + 1);');
    await browser.BeforeEachPage('navigator.vibrate = (pattern) => { (window.Vibrated = window.Vibrated || []).push(pattern); return true; };');
    await browser.Emulate(kPhone);
    await browser.Navigate(`${url}/?seed=${kSeed}`);
    await WaitFor(browser, 'typeof quafflinTest === "object" && quafflinTest.state() === "ready"', 'the page becomes ready');
    await browser.Evaluate(kCompareAtAnySize + kPageBoxes + kCaptionBoxes + kWatchFrames);

    // The start screen at many sizes.
    for (const size of kStartSizes) {
      await EmulateLaidOut(browser, size);
      const boxes = await browser.Evaluate('PageBoxes()');
      const caption = await browser.Evaluate('CaptionBoxes()');
      const picture = await browser.Evaluate('quafflinTest.touch().picture');
      const where = `${size.width}x${size.height}`;
      if (caption.overlay !== 'Tap to start') Fail(`${where}: the start screen says "${caption.overlay}"`);
      for (const word of caption.words) {
        for (const key of boxes.shown) if (Overlap(word, key)) Fail(`${where}: the start screen's ${word.name} lies over ${key.name}`);
        const inside = word.x >= picture.x - 0.5 && word.y >= picture.y - 0.5 &&
                       word.x + word.width <= picture.x + picture.width + 0.5 && word.y + word.height <= picture.y + picture.height + 0.5;
        if (!inside) Fail(`${where}: the start screen's ${word.name} ${JSON.stringify(word)} is not within the picture ${JSON.stringify(picture)}`);
      }
    }
    console.log(`the start screen says "Tap to start" over the picture, clear of the keys, at ${kStartSizes.length} sizes`);
    // Loaded again as on a first visit: the landscape sizes above count as the phone turned.
    await browser.Emulate(kPhone);
    await browser.Evaluate('localStorage.clear(); sessionStorage.clear()');
    await browser.Navigate(`${url}/?seed=${kSeed}`);
    await WaitFor(browser, 'typeof quafflinTest === "object" && quafflinTest.state() === "ready"', 'the page becomes ready');
    await browser.Evaluate(kCompareAtAnySize + kPageBoxes + kCaptionBoxes + kWatchFrames);
    if (screenshots) await browser.Screenshot(path.join(screenshots, 'phone_start.png'));

    const overlay = await Spot(browser, 'overlay');
    await browser.Tap(overlay.x, overlay.y);
    await WaitFor(browser, 'quafflinTest.state() === "running"', 'a tap starts the page');
    await WaitFor(browser, 'quafflinTest.captions().note', 'the note on turning the phone shows in portrait');
    const note = await browser.Evaluate('CaptionBoxes()');
    console.log(`in portrait at the start the strip says "${await browser.Evaluate('document.getElementById("caption").textContent')}"`);
    if (!note.strip) Fail('the note shows without a strip');
    if (screenshots) await browser.Screenshot(path.join(screenshots, 'phone_note.png'));
    // Turned once, the phone is not told again.
    await EmulateLaidOut(browser, kPhoneLandscape);
    await EmulateLaidOut(browser, kPhone);
    if (await browser.Evaluate('quafflinTest.captions().note')) Fail('the note on turning the phone shows again once it was turned');

    const moments = new Moments(browser);
    const at = (step) => moments.Until(step.at, { settle: step.settle });
    async function Do(step) {
      if (step.tap) {
        const spot = await Spot(browser, step.tap);
        await moments.Give(step.at, () => browser.Tap(spot.x, spot.y));
      }
    }
    const simBefore = [...kBefore];
    for (const step of kBefore) {
      await at(step);
      if (step.shot) {
        SimRun(simBefore, 'before');
        await CompareShot(browser, step.shot);
      }
      await Do(step);
    }
    // The held Down: the keys the program took while it was held, and when the marker last moved.
    const spot = await Spot(browser, 'ArrowDown');
    const takenBefore = await browser.Evaluate('quafflinTest.keysTaken()');
    await browser.Evaluate('window.Frames = []');
    await browser.Touch('touchStart', [spot]);
    await sleep(kHoldMs);  // the hold itself, a player's, in real time
    await browser.Touch('touchEnd', []);
    const [releasedAt, takenAtRelease] = await browser.Evaluate('[performance.now(), quafflinTest.keysTaken()]');
    // The marker has stopped once the program has taken every key and waits for another.
    await browser.Until('the program at rest after the release',
                        'quafflinTest.figures.keyWaitKeys === quafflinTest.keysTaken()');
    const held = (await browser.Evaluate('quafflinTest.keysTaken()')) - takenBefore;
    const frames = await browser.Evaluate('window.Frames');
    const last = frames.length ? frames[frames.length - 1] : 0;
    const after = frames.filter((t) => t > releasedAt).length;
    console.log(`Down held ${kHoldMs / 1000} s on the touch bar: ${held} Downs taken (${takenAtRelease - takenBefore} by the release),` +
                ` ${after} pictures after the release, the last ${((last - releasedAt) / 1000).toFixed(3)} s after it`);
    if (held < 3) Fail(`a held Down moved the marker ${held} times in ${kHoldMs / 1000} s`);
    if (held > 8) Fail(`a held Down moved the marker ${held} times in ${kHoldMs / 1000} s: more than the repeats`);
    if (takenBefore + held !== takenAtRelease) Fail(`the program took ${takenBefore + held - takenAtRelease} Downs after the release`);
    if (after > 1) Fail(`the marker moved on ${after} times after the release`);

    // The simulated run with as many Downs, at the moments of the hold's first press and repeats.
    const steps = [...kBefore.filter((s) => !s.hold)];
    const heldAt = (i) => 9.0 + (i ? 0.2 + 0.2 * i : 0);
    for (let i = 0; i < held; ++i) steps.push({ at: heldAt(i), sim: 'down' });
    await moments.Took(held, heldAt(held - 1));
    steps.push(...After(held));
    const { tells, prints } = SimRun(steps, 'phone');
    if (!tells.length) Fail('the simulated run announced nothing');
    for (const step of After(held)) {
      await at(step);
      if (step.shot) await CompareShot(browser, step.shot);
      if (step.words) await CheckWords(browser, tells, prints, step.at, step.words);
      if (step.layouts) {
        for (const layout of kLayouts) {
          await EmulateLaidOut(browser, layout.emulate);
          await CheckLayout(browser, layout.name, { layout: layout.layout, touch: true, caption: layout.caption });
        }
        await EmulateLaidOut(browser, kPhone);
        await CompareShot(browser, 'deal');
      }
      await Do(step);
    }
    await CheckMoments(browser, 'on the phone');
    const vibrated = await browser.Evaluate('window.Vibrated || []');
    const drinks = tells.filter((t) => /"kind":"drink"/.test(t.json) && t.at <= 26.0).length;
    console.log(`${vibrated.length} vibrations for ${drinks} drinks`);
    if (vibrated.length !== drinks) Fail(`the phone vibrated ${vibrated.length} times for ${drinks} drinks`);

    // The Full screen button says what a tap on it will do.
    const label = () => browser.Evaluate('document.getElementById("full").textContent');
    const labels = [await label()];
    await browser.Tap(...Object.values(await Spot(browser, 'full')));
    // The label follows the browser's fullscreenchange, a frame after the change itself.
    await WaitFor(browser, 'document.fullscreenElement !== null', 'a tap on Full screen gives the full screen');
    await WaitFor(browser, 'document.getElementById("full").textContent !== "Full screen"', 'the button changes its words');
    labels.push(await label());
    await browser.Tap(...Object.values(await Spot(browser, 'full')));
    await WaitFor(browser, 'document.fullscreenElement === null', 'a second tap leaves the full screen');
    await WaitFor(browser, 'document.getElementById("full").textContent !== "Leave full screen"', 'the button changes its words back');
    labels.push(await label());
    console.log(`the Full screen button: ${labels.map((l) => `"${l}"`).join(', then ')}`);
    if (JSON.stringify(labels) !== JSON.stringify(['Full screen', 'Leave full screen', 'Full screen'])) {
      Fail(`the Full screen button says ${JSON.stringify(labels)}`);
    }

    // EXIT by taps: Escape, Up to EXIT, Enter, each once the screen waits for it, and a tap on
    // the picture at the closing screen.
    for (const key of ['Escape', 'ArrowUp', 'Enter']) {
      const spot = await Spot(browser, key);
      await moments.Step(() => browser.Tap(spot.x, spot.y));
    }
    await browser.Tap(...Object.values(await Spot(browser, 'picture')));
    await WaitFor(browser, 'quafflinTest.state() === "ended"', 'the tap at the closing screen ends the program');
    // The tap's click lands on the end screen a moment later, within the page's next frames: it
    // must not start the page again.
    await browser.Frames(60);
    const ended = await browser.Evaluate('CaptionBoxes()').catch(() => ({ overlay: 'the page is gone' }));
    const loads = await Loads();
    console.log(`after EXIT by taps: "${ended.overlay}", ${loads} load${loads === 1 ? '' : 's'}`);
    if (loads !== 1) Fail(`the page loaded ${loads} times`);
    if (ended.overlay !== 'QUAFFLIN has ended. Tap to start again.') Fail(`the end screen says "${ended.overlay}"`);
    if (screenshots) await browser.Screenshot(path.join(screenshots, 'phone_ended.png'));
    const again = await Spot(browser, 'overlay');
    await browser.Tap(again.x, again.y);
    await WaitFor(browser, 'typeof quafflinTest === "object" && quafflinTest.state() === "ready"', 'a new tap starts the page again');
    const reloads = (await Loads()) - loads;
    if (reloads !== 1) Fail(`a new tap on the end screen loaded the page ${reloads} times`);
  } catch (e) {
    Fail(e.stack || e.message);
  } finally {
    await browser.Close();
  }
}

// Every game played a while on the simulated machine, as (menu item, keys): each drink its
// trace tells is worded by the page as the message the program printed at that moment.
const kGames = [
  ['THIRTEEN BEERS', 'enter wait 0.8 enter' + ' wait 3 space'.repeat(20)],
  ['SCREW THE DEALER', 'down enter wait 0.8 right enter' + ' wait 2 enter'.repeat(40)],
  ['POWER HOUR', 'down down down enter wait 130'],
  ['DRINKING SEVEN', 'down down down down enter wait 0.8 right right enter' + ' wait 3.5 space'.repeat(30)],
  ['LINKS', 'down down down down down enter' + ' wait 3 space'.repeat(40)],
  ['WAR', 'down down down down down down enter' + ' wait 3 space'.repeat(40)],
];
async function DrinkWordsOfEveryGame(browser) {
  let drinks = 0;
  for (const [game, keys] of kGames) {
    for (const seed of [3, 5]) {
      const trace = path.join(work, 'game.trace');
      const run = spawnSync(sim, ['--seed', String(seed), '--trace', trace, '--keys', 'wait 7.8 space wait 1 ' + keys], { encoding: 'utf8' });
      if (run.status !== 0) throw new Error(`quafflin-sim exited with ${run.status}: ${run.stderr}`);
      const lines = fs.readFileSync(trace, 'utf8').split('\n');
      const printed = new Map();
      const told = [];
      for (const line of lines) {
        let m = /^(\d+\.\d+) print \d+ \d+ "(.*)"$/.exec(line);
        if (m) printed.set(m[1], [...(printed.get(m[1]) || []), m[2]]);
        m = /^(\d+\.\d+) tell (\{"kind":"drink".*\})$/.exec(line);
        if (m) told.push({ at: m[1], json: m[2] });
      }
      const words = await browser.Evaluate(`${JSON.stringify(told.map((t) => t.json))}.map((j) => quafflinTest.words(JSON.parse(j), ${JSON.stringify(game)}).line)`);
      for (const [i, t] of told.entries()) {
        ++drinks;
        const there = printed.get(t.at) || [];
        if (!there.includes(words[i])) Fail(`${game}, seed ${seed}: ${t.json} is worded "${words[i]}"; the program printed ${JSON.stringify(there)}`);
      }
      if (!told.length && game !== 'HORSE RACES') Fail(`${game}, seed ${seed}: no drink in the simulated run`);
    }
  }
  console.log(`${drinks} drinks of ${kGames.length} games worded as the program printed them`);
}

// A desktop window with the keyboard, through THIRTEEN BEERS' first turn.
async function Desktop(url) {
  const browser = await Browser.Launch(chromium, { width: 1024, height: 768 });
  const steps = [
    { at: 7.8, key: 'space', sim: 'space' },
    { at: 8.8, key: 'enter', sim: 'enter', settle: 0.7 },
    { at: 9.6, key: 'enter', sim: 'enter' },
    { at: 11.6, shot: 'desktop_turn_1', check: true },
    { at: 11.6, key: 'esc', sim: 'esc' },
    { at: 12.6, key: 'down', sim: 'down' },
    { at: 12.9, key: 'down', sim: 'down' },
    { at: 13.2, key: 'down', sim: 'down' },
    { at: 13.5, key: 'enter', sim: 'enter' },
    // POWER HOUR counts its minute on: no prompt to wait for.
    { at: 20.0, countdown: true, still: false },
  ];
  try {
    const { tells, prints } = SimRun(steps, 'desktop');
    await browser.Send('Accessibility.enable', {}, browser.session);
    await browser.Navigate(`${url}/?seed=${kSeed}`);
    await WaitFor(browser, 'typeof quafflinTest === "object" && quafflinTest.state() === "ready"', 'the page becomes ready');
    await browser.Evaluate(kCompareAtAnySize + kPageBoxes + kCaptionBoxes + kWatchFrames);
    const overlay = await browser.Evaluate('CaptionBoxes()');
    if (overlay.overlay !== 'Click or press a key to start') Fail(`the desktop's start screen says "${overlay.overlay}"`);
    await DrinkWordsOfEveryGame(browser);
    await browser.Press(Keys.space);
    const moments = new Moments(browser);
    for (const step of steps) {
      await moments.Until(step.at, { settle: step.settle, still: step.still });
      if (step.shot) await CompareShot(browser, step.shot);
      if (step.check) {
        await CheckWords(browser, tells, prints, step.at, 'desktop turn 1');
        await CheckLayout(browser, 'desktop_4_3', { layout: 'window', touch: false, caption: false });
        await EmulateLaidOut(browser, { width: 1600, height: 900 });
        await CheckLayout(browser, 'desktop_wide', { layout: 'window', touch: false, caption: true });
        await CheckMoments(browser, 'in the window');
        // No vibration in a window: the drink flashes the caption.
        const { vibrations, flashes } = await browser.Evaluate('quafflinTest.captions()');
        if (vibrations || flashes !== 1) Fail(`in the window a drink made ${vibrations} vibrations and ${flashes} flashes`);
      }
      if (step.countdown) {
        // POWER HOUR's minute and the seconds to its DRINK!, counted from the minute's moment.
        const minute = tells.filter((t) => /"kind":"minute"/.test(t.json) && t.at < step.at).pop();
        const lines = (await browser.Evaluate('CaptionBoxes()')).lines.map((l) => l.text);
        // The simulated run's moment the page's clock stands at, a little after the step's.
        const now = await moments.SimNow();
        if (!minute) Fail('the simulated run has no minute of POWER HOUR');
        else {
          const { minute: n, seconds } = JSON.parse(minute.json);
          const left = seconds - (now - minute.at);
          const m = /^DRINK! IN (\d+) s$/.exec(lines[1] || '');
          console.log(`POWER HOUR: caption ${JSON.stringify(lines)}, ${left.toFixed(1)} s to the DRINK! in the simulated run`);
          if (lines[0] !== `MINUTE ${n} OF 60` || !m || Math.abs(Number(m[1]) - left) > 1.5) {
            Fail(`POWER HOUR's caption says ${JSON.stringify(lines)} with ${left.toFixed(1)} s to go`);
          }
        }
        if (screenshots) await browser.Screenshot(path.join(screenshots, 'desktop_wide_power_hour.png'));
      }
      if (step.key) await moments.Give(step.at, () => browser.Press(Keys[step.key]));
    }
  } catch (e) {
    Fail(e.stack || e.message);
  } finally {
    await browser.Close();
  }
}

const { server, url } = await Serve({ '/': pageDir });
await Phone(url);
await Desktop(url);
server.close();
fs.rmSync(work, { recursive: true, force: true });
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
