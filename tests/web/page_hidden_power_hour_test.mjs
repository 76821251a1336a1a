// POWER HOUR in a hidden page, in headless Chromium: the page goes to the background (another
// tab comes to the front) as soon as the game has begun, and each minute's signal ("DRINK!"
// and its tune) must come within 1 s of the simulated run's moment for the same keys, for the
// first five minutes, and the minutes must not drift from the simulated run's. Chromium
// throttles a hidden page's timers to one wake a second, and after a while hidden to one a
// minute; the test shortens that while to 10 s so that the five minutes are all under the
// strictest throttling.
// Long (make test-long), as it cannot be shorter: a signal comes once a minute of real time, a
// drift of one clock tick a minute shows only over several minutes, and the browser's strictest
// throttling begins only after the page has been hidden a while.
//   node page_hidden_power_hour_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM [--without-audio-clock]
// With --without-audio-clock the page's audio is not kept running while hidden: what the
// browser does to the page on its own (the signals are printed, and not checked).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, Keys, Serve } from './browser.mjs';

const [pageDir, sim, chromium, option] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: page_hidden_power_hour_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM [--without-audio-clock]');
  process.exit(2);
}
const control = option === '--without-audio-clock';
const kSeed = 7;
const kSignals = 5;
const kMaxLateS = 1;
const kDriftS = 0.055;  // a clock tick
// The menu at 7.8 s, POWER HOUR chosen at 8.8 s; five minutes and a little.
const kKeys = [{ at: 7.8, key: 'space' }, { at: 8.8, key: 'down' }, { at: 8.9, key: 'down' },
               { at: 9.0, key: 'down' }, { at: 9.1, key: 'enter' }];
const kRunS = 9.5 + 60 * kSignals + 5;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

// The simulated run's signals: the moments its trace prints "DRINK!".
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-hidden-'));
let now = 0;
const words = [];
for (const { at, key } of kKeys) {
  words.push(`wait ${(at - now).toFixed(2)}`, key);
  now = at;
}
words.push(`wait ${(kRunS - now).toFixed(2)}`);
const trace = path.join(work, 'trace.txt');
const run = spawnSync(sim, ['--seed', String(kSeed), '--trace', trace, '--keys', words.join(' ')], { encoding: 'utf8' });
if (run.status !== 0) {
  console.log(`FAIL: quafflin-sim exited with ${run.status}: ${run.stderr}`);
  process.exit(1);
}
const simSignals = fs.readFileSync(trace, 'utf8').split('\n')
  .filter((l) => / print 27 35 "DRINK!"/.test(l)).map((l) => Number(l.split(' ')[0]));
fs.rmSync(work, { recursive: true, force: true });
if (simSignals.length < kSignals) {
  console.log(`FAIL: the simulated run has ${simSignals.length} signals`);
  process.exit(1);
}

const { server, url } = await Serve({ '/': pageDir });
const browser = await Browser.Launch(chromium, {
  width: 640, height: 480,
  extraArgs: ['--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/10'],
});
try {
  await browser.Navigate(`${url}/?seed=${kSeed}`);
  await browser.WaitForPageState('ready');
  // The moments the program tells its audio of a sound (a signal's tune begins as "DRINK!" is
  // printed).
  await browser.Evaluate(`(() => {
    window.posted = [];
    quafflinTest.watch('schedule', (now, since, hz, changes) => {
      if (hz || changes.length) posted.push(performance.now());
    });
    ${control ? 'quafflinTest.keepSoundUnhidden();' : ''}
    return true;
  })()`);
  await browser.Press(Keys.space);
  const started = Date.now();
  for (const { at, key } of kKeys) {
    await sleep(started + at * 1000 - Date.now());
    await browser.Press(Keys[key]);
  }
  await sleep(500);
  await browser.Hide();
  console.log(`hidden from ${((Date.now() - started) / 1000).toFixed(1)} s: ${await browser.Evaluate('document.visibilityState')}`);
  await sleep(started + kRunS * 1000 - Date.now());
  const [startMs, times] = await browser.Evaluate('[quafflinTest.figures.startMs, posted]');
  // A signal is the first sound after a silence of 30 s.
  const signals = [];
  let last = -Infinity;
  for (const t of times) {
    if (t - last > 30000) signals.push((t - startMs) / 1000);
    last = t;
  }
  signals.shift();  // the menu's beeps
  for (let i = 0; i < kSignals; ++i) {
    const page = signals[i];
    const late = page - simSignals[i];
    console.log(`signal ${i + 1}: simulated ${simSignals[i].toFixed(3)} s, hidden page ` +
                `${page === undefined ? 'none' : page.toFixed(3) + ' s (' + (late >= 0 ? '+' : '') + late.toFixed(3) + ' s)'}`);
    if (!control && !(Math.abs(late) <= kMaxLateS)) Fail(`signal ${i + 1} came ${late} s from its moment`);
  }
  // Each minute starts from the end of the signal before it, so a signal's wait that ended a
  // clock tick late would put every later one a tick further off: the minutes keep the
  // simulated run's length, to within a tick over the five.
  const drift = (signals[kSignals - 1] - simSignals[kSignals - 1]) - (signals[0] - simSignals[0]);
  console.log(`the five minutes drift from the simulated run's by ${drift.toFixed(3)} s`);
  if (!control && !(Math.abs(drift) <= kDriftS)) Fail(`the minutes drifted by ${drift.toFixed(3)} s`);
} catch (e) {
  Fail(e.message);
} finally {
  await browser.Close();
  server.close();
}
if (failures === 0) console.log(control ? 'done' : 'PASS');
process.exit(failures ? 1 : 0);
