// The web page on phones, tablets and desktop windows, in headless Chromium against the
// simulated machine.
// On an emulated phone (393x851 CSS pixels, 2.75 device pixels to the CSS pixel, a touch
// screen) taps alone play: a tap starts the page, a tap on the picture leaves the title, the
// bar's Down and Up move the menu's marker, its Enter chooses THIRTEEN BEERS, its arrows set
// four players (two thumbs at once), three turns are played (Enter, a tap on the picture, the
// bar's any key) and its Escape goes back to the menu; after each step the canvas equals
// quafflin-sim's shot of the same keys, and the keys handed over are those the keys' labels
// say. The keys are found by their labels, as a player finds them. A swipe
// across the picture is no key and no navigation (history and address unchanged), and two
// fingers spread on it do not zoom. Turned to landscape the picture is the same. In each
// layout (phone portrait and landscape, tablet portrait and landscape, a 4:3 desktop window,
// a wide one and a tall one) no key or button covers the picture or another, and the canvas
// is in device pixels.
// Offline: the page is loaded once, passes Chromium's installability check and asks for
// nothing it cannot have (no 404, the favicon included); then the network and the server go,
// and the reloaded page shows the title and a key reaches the menu. A page whose files do not
// match its service worker's build is never kept for offline use, and a new build's worker
// replaces the old build's cache whole.
//   node touch_in_browser_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM
// SCREENSHOTS=DIR keeps a screenshot of each layout there.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, Keys, Moments, Serve, WaitOrFail } from './browser.mjs';
import { EmulateLaidOut, kCompareAtAnySize, kPageBoxes, LayoutProblems } from './page_checks.mjs';

const [pageDir, sim, chromium] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: touch_in_browser_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-touch-'));
const screenshots = process.env.SCREENSHOTS || '';
const kSeed = 7;

const kPhone = { width: 393, height: 851, scale: 2.75, mobile: true };
const kPhoneLandscape = { ...kPhone, width: 851, height: 393 };

// Taps at their moments (seconds after the start tap, on the program's clock: tests/web/
// browser.mjs's Moments) and the shots to compare. A tap names a key of the bar by its label,
// or the picture; `sim` is the same key for the simulated machine. The screens stand still at
// these moments: the player-count screen 0.5 s after Enter, a turn's card and message 1.5 s
// after its key; the page's shots wait for that too. The menu's first key comes 0.7 s after
// the menu waits.
const kSteps = [
  { at: 7.8, shot: 'title' },
  { at: 7.8, tap: 'picture', sim: 'space' },
  { at: 8.8, shot: 'menu', settle: 0.7 },
  { at: 8.8, swipe: true },
  { at: 9.4, shot: 'menu_after_swipe' },
  { at: 9.4, tap: 'Down', sim: 'down' },
  { at: 9.8, shot: 'menu_down' },
  { at: 9.8, tap: 'Up', sim: 'up' },
  { at: 10.2, shot: 'menu_up' },
  { at: 10.2, tap: 'Enter', sim: 'enter' },
  { at: 11.0, shot: 'players' },
  { at: 11.0, emulate: kPhoneLandscape, layout: 'landscape' },
  { at: 11.6, shot: 'players_in_landscape' },
  { at: 11.6, emulate: kPhone, layout: 'portrait' },
  // Two thumbs: the second comes down while the first still rests on the key.
  { at: 12.2, chord: ['Right', 'Right'], sim: 'right right' },
  { at: 13.1, shot: 'four_players' },
  { at: 13.1, tap: 'Enter', sim: 'enter' },
  { at: 15.1, shot: 'turn_1' },
  { at: 15.1, tap: 'picture', sim: 'space' },
  { at: 17.1, shot: 'turn_2', screenshot: 'phone_portrait' },
  { at: 17.1, tap: 'Any key', sim: 'space' },
  { at: 19.1, shot: 'turn_3' },
  { at: 19.1, tap: 'Escape', sim: 'esc' },
  { at: 20.1, shot: 'menu_after_game' },
];
// The bar's keys by the labels a player reads on them, and the key each must hand over.
const kBarKeys = {
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  Enter: 'Enter', Escape: 'Escape', 'Any key': ' ',
};

// The layouts, each looked at with the menu on the screen.
const kTouchLayouts = [
  { name: 'phone_landscape', emulate: kPhoneLandscape, layout: 'landscape' },
  { name: 'tablet_portrait', emulate: { width: 820, height: 1180, scale: 2, mobile: true }, layout: 'portrait' },
  { name: 'tablet_landscape', emulate: { width: 1180, height: 820, scale: 2, mobile: true }, layout: 'landscape' },
  { name: 'phone_portrait_at_the_menu', emulate: kPhone, layout: 'portrait' },
];
const kWindowLayouts = [
  { name: 'desktop_4_3', emulate: { width: 1024, height: 768 } },
  { name: 'desktop_wide', emulate: { width: 1600, height: 900 }, buttons: true },
  { name: 'desktop_tall', emulate: { width: 800, height: 900 }, buttons: true },
];

let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

function SimShots(steps, file) {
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
  const run = spawnSync(sim, ['--seed', String(kSeed), '--keys', words.join(' ')], { encoding: 'utf8' });
  if (run.status !== 0) {
    console.log(`FAIL: quafflin-sim exited with ${run.status}: ${run.stderr}`);
    process.exit(1);
  }
}

function ShotUrl(name) {
  return 'data:image/png;base64,' + fs.readFileSync(path.join(work, name + '.png')).toString('base64');
}

async function CompareShot(browser, name, shot = name) {
  const result = await browser.Evaluate(`CompareWithShot(${JSON.stringify(ShotUrl(shot))})`);
  if (result.error) Fail(`${name}: ${result.error}`);
  else if (result.differ) Fail(`${name}: ${result.differ} pixels differ (shown at ${result.placement}), the first at ${JSON.stringify(result.first)}`);
  else console.log(`${name}: 0 pixels differ (shown at ${result.placement})`);
}

// Waits for the page's state, within the limit of the waits (tests/web/browser.mjs).
const WaitFor = WaitOrFail(Fail);

async function LoadPage(browser, url) {
  await browser.Navigate(`${url}/?seed=${kSeed}`);
  await WaitFor(browser, 'typeof quafflinTest === "object" && quafflinTest.state() === "ready"', 'the page becomes ready');
  await browser.Evaluate(kCompareAtAnySize + kPageBoxes);
}

// The centre of a key of the bar (by its label), or of the picture, in CSS pixels.
async function Spot(browser, target) {
  const selector = target === 'picture' ? '#screen' : target === 'overlay' ? '#overlay' : `.key[aria-label="${target}"]`;
  return browser.Evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
}

// The page laid out already (EmulateLaidOut).
async function CheckLayout(browser, name, want) {
  const boxes = await browser.Evaluate('PageBoxes()');
  const problems = LayoutProblems(boxes, want);
  const p = boxes.picture;
  console.log(`${name}: ${boxes.layout}, picture ${p ? `${p.width.toFixed(0)}x${p.height.toFixed(0)}+${p.x.toFixed(0)}+${p.y.toFixed(0)}` : 'none'}` +
              ` in ${boxes.viewport.width}x${boxes.viewport.height}, canvas ${boxes.canvas.width}x${boxes.canvas.height}` +
              ` device pixels at ${boxes.ratio}, ${boxes.shown.length} keys and buttons`);
  for (const problem of problems) Fail(`${name}: ${problem}`);
  if (want.buttons !== undefined) {
    const buttons = boxes.shown.filter((b) => b.name === 'mute' || b.name === 'full').length;
    if (want.buttons && buttons !== 2) Fail(`${name}: the Sound and Full screen buttons do not show where there is room`);
  }
  if (screenshots) await browser.Screenshot(path.join(screenshots, name + '.png'));
}

async function TouchPlay(url) {
  const browser = await Browser.Launch(chromium, { width: kPhone.width, height: kPhone.height });
  try {
    await browser.Emulate(kPhone);
    await LoadPage(browser, url);
    const before = await browser.Evaluate('({ length: history.length, href: location.href })');
    const overlay = await Spot(browser, 'overlay');
    await browser.Tap(overlay.x, overlay.y);
    await WaitFor(browser, 'quafflinTest.state() === "running"', 'a tap starts the page');
    await WaitFor(browser, 'quafflinTest.touch().layout === "portrait"', 'the touch keys show on a phone');
    const taps = [];
    const moments = new Moments(browser);
    for (const step of kSteps) {
      await moments.Until(step.at, { settle: step.settle });
      if (step.shot) await CompareShot(browser, step.shot);
      if (step.screenshot) await CheckLayout(browser, step.screenshot, { layout: 'portrait', touch: true });
      if (step.emulate) {
        await EmulateLaidOut(browser, step.emulate);
        await CheckLayout(browser, `turned to ${step.layout}`, { layout: step.layout, touch: true });
      }
      if (step.tap) {
        const spot = await Spot(browser, step.tap);
        await moments.Give(step.at, () => browser.Tap(spot.x, spot.y));
        taps.push(step.tap === 'picture' ? ' ' : kBarKeys[step.tap]);
      }
      if (step.chord) {
        const fingers = [];
        await moments.Give(step.at, async () => {
          for (const [i, key] of step.chord.entries()) {
            const spot = await Spot(browser, key);
            fingers.push({ x: spot.x + 8 * i, y: spot.y + 8 * i });
            await browser.Touch('touchStart', fingers);
            taps.push(kBarKeys[key]);
          }
          await browser.Touch('touchEnd', []);
        }, step.chord.length);
      }
      if (step.swipe) {
        const spot = await Spot(browser, 'picture');
        await browser.Swipe(spot.x + 150, spot.y, spot.x - 150, spot.y);
        await browser.Swipe(10, spot.y, 380, spot.y);
        // A scroll or a navigation the swipe made would show within the page's next frames.
        await browser.Frames(12);
        const after = await browser.Evaluate('({ length: history.length, href: location.href, scale: visualViewport.scale, scrollX, scrollY })');
        if (after.length !== before.length || after.href !== before.href) {
          Fail(`a swipe moved the browser: ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
        }
        if (after.scale !== 1 || after.scrollX || after.scrollY) Fail(`a swipe moved the page: ${JSON.stringify(after)}`);
      }
    }
    const pressed = await browser.Evaluate('quafflinTest.figures.pressed');
    if (JSON.stringify(pressed) !== JSON.stringify(taps)) {
      Fail(`the program got the keys ${JSON.stringify(pressed)}, the taps were ${JSON.stringify(taps)}`);
    }
    // Two fingers spread on the picture: no zoom.
    const spot = await Spot(browser, 'picture');
    await browser.Touch('touchStart', [{ x: spot.x - 20, y: spot.y }, { x: spot.x + 20, y: spot.y }]);
    for (let i = 1; i <= 10; ++i) {
      await browser.Touch('touchMove', [{ x: spot.x - 20 - 10 * i, y: spot.y }, { x: spot.x + 20 + 10 * i, y: spot.y }]);
    }
    await browser.Touch('touchEnd', []);
    await browser.Frames(12);  // a zoom would show by then
    const scale = await browser.Evaluate('visualViewport.scale');
    if (scale !== 1) Fail(`two fingers zoomed the page to ${scale}`);
    for (const layout of kTouchLayouts) {
      await EmulateLaidOut(browser, layout.emulate);
      await CompareShot(browser, layout.name, 'menu_after_game');
      await CheckLayout(browser, layout.name, { layout: layout.layout, touch: true });
    }
  } catch (e) {
    Fail(e.message);
  } finally {
    await browser.Close();
  }
}

// The page once on the network, then with none: a desktop window, whose layouts are looked
// at along the way.
async function Offline() {
  const { server, served, url } = await Serve({ '/': pageDir });
  const browser = await Browser.Launch(chromium, { width: 1024, height: 768 });
  try {
    await browser.Send('Network.enable', {}, browser.session);
    await LoadPage(browser, url);
    await WaitFor(browser, `navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null)`,
                  'the service worker takes the page');
    await WaitFor(browser, `caches.keys().then((names) => names.some((n) => /^quafflin-[0-9a-f]+$/.test(n)))`,
                  'the build\'s files are kept');
    const { installabilityErrors } = await browser.Send('Page.getInstallabilityErrors', {}, browser.session);
    if (installabilityErrors.length) Fail(`not installable: ${JSON.stringify(installabilityErrors)}`);
    else console.log('installable: no installability errors');
    const missing = served.filter((r) => r.status !== 200);
    if (missing.length) Fail(`the page asked for what is not there: ${JSON.stringify(missing)}`);
    if (!served.some((r) => r.path === '/favicon.ico')) Fail('the favicon was never fetched');

    await browser.Send('Network.emulateNetworkConditions',
      { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 }, browser.session);
    await new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); });
    const requests = served.length;
    await LoadPage(browser, url);
    await browser.Press(Keys.space);
    const moments = new Moments(browser);
    await moments.Until(7.8);
    await CompareShot(browser, 'title offline', 'title');
    await moments.Give(7.8, () => browser.Press(Keys.space));
    await moments.Until(8.8, { settle: 0.7 });
    await CompareShot(browser, 'menu offline', 'menu');
    if (served.length !== requests) Fail('the server was asked for something after it closed');
    for (const layout of kWindowLayouts) {
      await EmulateLaidOut(browser, layout.emulate);
      await CompareShot(browser, layout.name, 'menu');
      await CheckLayout(browser, layout.name, { layout: 'window', touch: false, buttons: layout.buttons });
    }
  } catch (e) {
    Fail(e.message);
  } finally {
    await browser.Close();
    server.close();
  }
}

// A new build on the server: `change` edits the copy of the page, then its service worker is
// written again as the build writes it, from the same list of files.
const kWorkerScript = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'web', 'service_worker.cmake');
function Rebuild(dir, change, { rewriteWorker = true } = {}) {
  change(dir);
  if (!rewriteWorker) return;
  const files = [...fs.readFileSync(path.join(dir, 'service_worker.js'), 'utf8').matchAll(/^ {2}\['([^']+)', '[0-9a-f]{64}'\],$/gm)].map((m) => m[1]);
  const run = spawnSync('cmake', [`-DDIR=${dir}`, `-DFILES=${files.join(',')}`,
                                  `-DTEMPLATE=${path.join(path.dirname(kWorkerScript), 'service_worker.js.in')}`,
                                  '-P', kWorkerScript], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the service worker could not be written: ${run.stderr}`);
}

const kUpdate = `(async () => {
  const r = await navigator.serviceWorker.getRegistration();
  await r.update().catch(() => {});
  const w = r.installing;
  if (w) await new Promise((done) => {
    const look = () => { if (w.state !== 'installing') done(); };
    w.addEventListener('statechange', look);
    look();
  });
  return { waiting: r.waiting !== null, caches: (await caches.keys()).sort() };
})()`;
// The build of the page.css the page gets: the last build mark in it, 1 for none.
const kShownBuild = `fetch('page.css').then((r) => r.text()).then((t) => {
  const marks = [...t.matchAll(/build (\\d+)/g)];
  return marks.length ? marks[marks.length - 1][1] : '1';
})`;

// Builds one after another on the server: the page is only ever kept whole, one build's files.
async function NewBuilds() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-builds-'));
  fs.cpSync(pageDir, dir, { recursive: true });
  const { server, url } = await Serve({ '/': dir });
  const browser = await Browser.Launch(chromium, { width: 1024, height: 768 });
  const Mark = (n) => (d) => fs.appendFileSync(path.join(d, 'page.css'), `/* build ${n} */\n`);
  // The service workers' versions as the browser tells of them, for the moment the new build's
  // takes over.
  const versions = new Map();
  browser.listeners.push((message) => {
    if (message.method !== 'ServiceWorker.workerVersionUpdated') return;
    for (const v of message.params.versions) versions.set(v.versionId, v.status);
  });
  const Activated = () => [...versions].filter(([, status]) => status === 'activated').map(([id]) => id);
  try {
    await browser.Send('ServiceWorker.enable', {}, browser.session);
    await LoadPage(browser, url);
    await WaitFor(browser, 'navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null)',
                  'the service worker takes the page');
    const first = await browser.Evaluate(kUpdate);
    // A file changed on the server behind the worker's back, and a worker whose files do not
    // all match it: the page stays the first build's, whole.
    Rebuild(dir, Mark(2), { rewriteWorker: false });
    Rebuild(dir, (d) => fs.appendFileSync(path.join(d, 'touch.js'), '// build 2\n'));
    Rebuild(dir, Mark(3), { rewriteWorker: false });
    const mixed = await browser.Evaluate(kUpdate);
    if (mixed.waiting || JSON.stringify(mixed.caches) !== JSON.stringify(first.caches)) {
      Fail(`a worker whose files do not match was kept: ${JSON.stringify(first)} then ${JSON.stringify(mixed)}`);
    }
    await LoadPage(browser, url);
    if ((await browser.Evaluate(kShownBuild)) !== '1') Fail('the page shows a file of another build');
    // A whole new build: it waits while the old build's page is open, then replaces it.
    Rebuild(dir, () => {});
    const next = await browser.Evaluate(kUpdate);
    if (!next.waiting) Fail(`the new build's worker did not install: ${JSON.stringify(next)}`);
    if ((await browser.Evaluate(kShownBuild)) !== '1') Fail('the open page got a file of the new build');
    const before = Activated();
    await browser.Navigate('about:blank');
    await browser.Until('the new build\'s worker active once the old page has closed',
                        () => Activated().some((id) => !before.includes(id)));
    await LoadPage(browser, url);
    await WaitFor(browser, `${kShownBuild}.then((b) => b === '3')`, 'the new build shows once the old page has closed');
    const last = await browser.Evaluate('caches.keys()');
    if (last.length !== 1 || last[0] === first.caches[0]) {
      Fail(`the new build did not replace the old one's cache: ${JSON.stringify(first.caches)} then ${JSON.stringify(last)}`);
    } else {
      console.log(`builds: ${first.caches[0]} replaced by ${last[0]}, never mixed`);
    }
  } catch (e) {
    Fail(e.message);
  } finally {
    await browser.Close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

SimShots(kSteps);
const { server, url } = await Serve({ '/': pageDir });
await TouchPlay(url);
server.close();
await Offline();
await NewBuilds();
fs.rmSync(work, { recursive: true, force: true });
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
