// The web page in a real browser, against the simulated machine: headless Chromium loads the
// page from a local server, a key starts it, and the canvas, read back at the page's own
// pixel size, must equal quafflin-sim's shots of the same keys at the same moments: the title
// screen, the menu as the arrows move its marker, LINKS's first turn after Enter, the menu
// after Escape and the closing screen after EXIT; the next key ends the program with status 0.
// On a screen of two real pixels to the point the canvas has the real pixels: the title is
// drawn at 1920x1440 in a window of 960x720 points, and read back equal as well.
// The page's own keys (F11 and Alt+Enter for full screen, Ctrl+F8 for mute) work at the menu
// and never reach the program: the marker moves by the arrows alone.
// What the page played through Web Audio must have the simulated run's notes, pitches and
// lengths.
// Along the way it prints the page's size, the time from load to the first frame, and the
// browser's CPU use while the program waits at the menu and at the game's prompt, which must
// stay well below a core; waiting there for a key, the program sleeps until it comes, not at
// every tick of the clock.
//   node page_in_browser_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, kCompare, Keys, Moments, Serve } from './browser.mjs';

const [pageDir, sim, chromium] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: page_in_browser_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-web-'));
const keep = !!process.env.KEEP;
const kSeed = 7;
// Both page sides are whole multiples of the page's width and of 4:3 at 350 and 480 lines, so
// each page pixel has a screen pixel that shows its colour alone.
const kWidth = 1280;
const kHeight = 960;

// The same keys for both machines, each at its moment (seconds after the program starts), and
// the shots to compare: the title stands still from about 6.1 s, the menu at once after its
// key, LINKS's cards have landed 1.8 s after Enter; after Escape the marker is back on the
// first row. The page takes them on its own clock, each shot once the screen stands still
// (tests/web/browser.mjs's Moments); the menu's first key comes 0.7 s after the menu waits.
const kSteps = [
  { at: 7.8, shot: 'title' },
  { at: 7.8, key: 'space' },
  { at: 8.8, shot: 'menu', settle: 0.7 },
  { at: 8.8, key: 'f11', check: 'document.fullscreenElement !== null', what: 'F11 turns full screen on' },
  { at: 8.9, key: 'altEnter', check: 'document.fullscreenElement === null', what: 'Alt+Enter turns it off' },
  { at: 8.95, key: 'ctrlF8', check: 'quafflinTest.muted() === true', what: 'Ctrl+F8 mutes' },
  { at: 9.0, key: 'ctrlF8', check: 'quafflinTest.muted() === false', what: 'Ctrl+F8 again unmutes' },
  // A wider window: the picture is drawn again at once, at 4:3 between black bars (1400x1050
  // is a whole 3 times the page's 350 lines, and its width shrinks a 3-times enlargement).
  { at: 9.0, resize: [1920, 1050] },
  { at: 9.05, shot: 'menu_wide' },
  { at: 9.05, resize: [kWidth, kHeight] },
  ...[0, 1, 2, 3, 4].map((i) => ({ at: 9.1 + 0.3 * i, key: 'down' })),
  { at: 10.8, shot: 'menu_links' },
  { at: 10.8, key: 'enter' },
  { at: 12.6, shot: 'links', cpu: 'at the prompt of LINKS' },
  { at: 16.0, key: 'esc' },
  { at: 17.0, shot: 'menu_after_links', cpu: 'at the menu' },
  // Up from the first row wraps to EXIT.
  { at: 20.5, key: 'up' },
  { at: 21.0, shot: 'menu_exit' },
  { at: 21.0, key: 'enter' },
  { at: 22.0, shot: 'closing' },
  { at: 22.0, key: 'space' },
];
const kCpuSeconds = 3;

function SimScript() {
  let now = 0;
  const words = [];
  for (const step of kSteps) {
    if (step.at > now) {
      words.push(`wait ${(step.at - now).toFixed(2)}`);
      now = step.at;
    }
    if (step.shot) words.push(`shot ${path.join(work, step.shot + '.png')}`);
    if (step.resize) continue;
    if (step.key && !step.check) words.push(step.key);
  }
  words.push('until-exit');
  return words.join(' ');
}

// CPU seconds used so far by the browser and all its processes.
function BrowserCpuSeconds(rootPid) {
  const ticks = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString()) || 100;
  const parent = new Map();
  const used = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (e) {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(entry), Number(fields[1]));
    used.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  let total = 0;
  for (const [pid, cpu] of used) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === rootPid) {
        total += cpu;
        break;
      }
      if (!parent.has(p)) break;
    }
  }
  return total / ticks;
}


async function LoadPage(browser) {
  await browser.Navigate(`${url}/?seed=${kSeed}`);
  await browser.WaitForPageState('ready');
}

async function CompareShot(browser, name) {
  const result = await browser.Evaluate(`CompareWithShot('/shots/${name}.png')`);
  if (result.error) Fail(`${name}: ${result.error}`);
  else if (result.differ) Fail(`${name}: ${result.differ} pixels differ (shown at ${result.placement}), the first at ${JSON.stringify(result.first)}`);
  else console.log(`${name}: 0 pixels differ (shown at ${result.placement})`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

// The page's sound as 16-bit mono WAV.
function WriteWav(file, samples, rate) {
  const data = Buffer.alloc(samples.length * 2);
  for (let i = 0; i < samples.length; ++i) {
    data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32768))), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
}

const simRun = spawnSync(sim, ['--seed', String(kSeed), '--wav', path.join(work, 'sim.wav'), '--keys', SimScript()],
                         { encoding: 'utf8' });
if (simRun.status !== 0) {
  console.log(`FAIL: quafflin-sim exited with ${simRun.status}: ${simRun.stderr}`);
  process.exit(1);
}

const { server, url } = await Serve({ '/shots/': work, '/': pageDir });
const browser = await Browser.Launch(chromium, { width: kWidth, height: kHeight });
try {
  const wasm = fs.statSync(path.join(pageDir, 'quafflin.wasm')).size;
  const js = fs.statSync(path.join(pageDir, 'quafflin.js')).size;
  console.log(`page size: quafflin.wasm ${wasm} bytes + quafflin.js ${js} bytes = ${wasm + js} bytes`);

  await LoadPage(browser);
  const overlay = await browser.Evaluate(`document.getElementById('overlay').hidden ? '' :
                                           document.getElementById('overlay-text').textContent`);
  if (!/click or press a key to start/i.test(overlay)) Fail(`the start overlay says "${overlay}"`);
  await browser.Evaluate(kCompare);

  await browser.Evaluate('window.soundRecord = []; quafflinTest.recordSound((samples) => soundRecord.push(samples))');
  await browser.Press(Keys.space);  // starts the program; the program does not see it
  const rate = await browser.Evaluate('quafflinTest.sound().rate');
  const soundState = await browser.Evaluate('quafflinTest.sound().state');
  await browser.Until('first picture', 'quafflinTest.figures.firstFrameMs > 0');
  const [readyMs, startMs, firstFrameMs] =
    await browser.Evaluate('[quafflinTest.figures.readyMs, quafflinTest.figures.startMs, quafflinTest.figures.firstFrameMs]');
  console.log(`load to ready: ${readyMs.toFixed(0)} ms; key to first frame: ${(firstFrameMs - startMs).toFixed(0)} ms;` +
              ` load to first frame without the wait for the key: ${(readyMs + firstFrameMs - startMs).toFixed(0)} ms`);

  const moments = new Moments(browser);
  for (const step of kSteps) {
    await moments.Until(step.at, { settle: step.settle });
    if (step.shot) {
      await CompareShot(browser, step.shot);
      if (keep) await browser.Screenshot(path.join(work, `browser_${step.shot}.png`));
    }
    if (step.cpu) {
      const before = BrowserCpuSeconds(browser.Pid());
      const sleepsBefore = await browser.Evaluate('quafflinTest.figures.sleeps');
      // A share of real time: the seconds themselves are what is measured.
      await sleep(kCpuSeconds * 1000);
      const share = (BrowserCpuSeconds(browser.Pid()) - before) / kCpuSeconds;
      const sleeps = (await browser.Evaluate('quafflinTest.figures.sleeps')) - sleepsBefore;
      console.log(`CPU ${step.cpu}: ${(share * 100).toFixed(1)} % of a core; the program slept ${sleeps} times in ${kCpuSeconds} s`);
      // A page that spun instead of waiting would use a whole core.
      if (share > 0.5) Fail(`the browser used ${(share * 100).toFixed(0)} % of a core ${step.cpu}`);
      // A wait for a key sleeps until the key comes (the page's timers wake it once a second),
      // not at each of the clock's 18.2 ticks a second.
      if (sleeps > 2 * kCpuSeconds) Fail(`the program woke ${sleeps} times in ${kCpuSeconds} s ${step.cpu}`);
    }
    if (step.resize) {
      await browser.Resize(...step.resize);
      await browser.UntilLaidOut(...step.resize);
    }
    // The page's own keys never reach the program.
    if (step.key && step.check) await browser.Press(Keys[step.key]);
    else if (step.key) await moments.Give(step.at, () => browser.Press(Keys[step.key]));
    if (step.check) await browser.Until(step.what, step.check).catch((e) => Fail(`${step.what}: not so (${step.check})`));
  }
  await browser.Until('end of the program', 'quafflinTest.figures.exitStatus !== null');
  const status = await browser.Evaluate('quafflinTest.figures.exitStatus');
  if (status !== 0) Fail(`the program ended with status ${status}`);
  const ended = await browser.Evaluate(`document.getElementById('overlay').hidden ? '' :
                                         document.getElementById('overlay-text').textContent`);
  if (!/has ended/.test(ended)) Fail(`after the end the overlay says "${ended}"`);

  const played = await browser.Evaluate(`(() => {
    const pieces = window.soundRecord;
    const all = new Float32Array(pieces.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of pieces) { all.set(p, at); at += p.length; }
    return Array.from(all, (v) => Math.round(v * 32768));
  })()`);
  if (!rate || played.length === 0) {
    Fail(`the page played no sound (its audio: ${soundState}, ${rate} Hz)`);
  } else {
    WriteWav(path.join(work, 'page.wav'), played.map((v) => v / 32768), rate);
    // "ABBCD" and the beeps after the title are fixed; how many notes the title's tune loop
    // plays before the key is read may differ by one in real time.
    const notes = spawnSync('python3', [path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'support', 'wav_notes.py'),
                                        path.join(work, 'page.wav'), path.join(work, 'sim.wav'), '--loose', '5', '7'],
                            { encoding: 'utf8' });
    process.stdout.write('sound: ' + notes.stdout);
    if (notes.status !== 0) Fail(`the page's sound differs from the simulated run's`);
  }
} catch (e) {
  Fail(e.message);
} finally {
  await browser.Close();
}

const hidpi = await Browser.Launch(chromium, { width: 960, height: 720, scale: 2 });
try {
  await LoadPage(hidpi);
  await hidpi.Evaluate(kCompare);
  await hidpi.Press(Keys.space);
  await new Moments(hidpi).Until(kSteps[0].at);
  await CompareShot(hidpi, 'title');
  const size = await hidpi.Evaluate(`(() => {
    const screen = document.getElementById('screen');
    return screen.width + 'x' + screen.height;
  })()`);
  if (size !== '1920x1440') Fail(`at two pixels to the point the canvas is ${size}, not 1920x1440`);
} catch (e) {
  Fail(e.message);
} finally {
  await hidpi.Close();
  server.close();
  if (keep) console.log(`files kept in ${work}`);
  else fs.rmSync(work, { recursive: true, force: true });
}
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
