// The web page's sound and screen lock in headless Chromium:
// - how far the sound trails the picture, each sound at the moment the audio output plays it
//   (by the context's output timestamps): the title tune's notes, told to the audio ahead, at
//   most 40 ms after the clock's moment of each note (where the picture shows what happens at
//   that moment, within a refresh); and at the menu, where each arrow moves the marker and
//   starts a beep at the same cycle (as in the simulated run), a sound nobody could announce
//   ahead, the beep at most 5 ms beyond the browser's own audio latency after the canvas was
//   drawn with the marker's move, while the audio is awake and after it rested;
// - the audio rests while the page is visible and silent, and keeps running while it is hidden;
// - the screen's wake lock is held while the program runs, and taken again when the page is
//   shown again;
// - 20 loads, each ended through EXIT while the sound may still play, with no error in the page.
// Long (make test-long), as it cannot be shorter: what it measures is the audio output in real
// time, which goes no faster than the program's clock: the title tune for its 7.8 s, the audio
// left silent for seconds to see it rest, and each of the 20 loads through the program's title
// to the closing screen (6.6 s of its clock) so that the exit meets the sound still playing
// (four loads at a time: about 40 s of the test's 70).
//   node page_sound_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, Keys, Serve } from './browser.mjs';

const [pageDir, sim, chromium] = process.argv.slice(2);
if (!pageDir || !sim || !chromium) {
  console.error('usage: page_sound_test.mjs PAGE_DIR QUAFFLIN_SIM CHROMIUM');
  process.exit(2);
}
const kSeed = 7;
const kMaxTrailMs = 40;
const kLoud = 2000 / 32768;
const kExitLoads = 20;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

// In the simulated run the marker's move and the beep happen at the same cycle.
{
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-sound-'));
  const trace = path.join(work, 'trace.txt');
  spawnSync(sim, ['--seed', String(kSeed), '--trace', trace, '--keys', 'wait 7.8 space wait 1 down wait 0.5']);
  const lines = fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8').split('\n') : [];
  fs.rmSync(work, { recursive: true, force: true });
  const move = lines.find((l) => / print 7 19 /.test(l));
  const beep = lines.find((l) => / sound 500 /.test(l));
  if (!move || !beep || move.split(' ')[0] !== beep.split(' ')[0]) {
    Fail(`in the simulated run the marker moves at "${move}" and the beep starts at "${beep}"`);
  }
}

// Watches what the page draws and plays: each fresh picture's moment, each piece of sound
// with its context frame, and the output's timestamps that place a context frame in real time.
const kWatch = `(() => {
  window.watch = { presents: [], pieces: [], stamps: [], moments: [] };
  quafflinTest.watch('present', (...args) => {
    if (args[1]) watch.presents.push(performance.now());
  });
  // The real moment of each sound's start, from the clock's cycle as it was posted.
  quafflinTest.watch('schedule', (now, since, hz, changes) => {
    const at = performance.now();
    for (let i = 0; i + 1 < changes.length; i += 2) {
      const moment = at + (changes[i] - now) * 1000 / 1193182;
      if (changes[i + 1] && !watch.moments.some((m) => Math.abs(m - moment) < 1)) watch.moments.push(moment);
    }
  });
  quafflinTest.recordSound((samples, m) => {
    watch.pieces.push({ frame: m.frame, samples: Array.from(samples) });
  });
  setInterval(() => {
    const t = quafflinTest.outputTimestamp();
    if (t && t.performanceTime > 0) watch.stamps.push([t.contextTime, t.performanceTime]);
  }, 20);
  return true;
})()`;

// The moment (performance.now) the first loud sample after `fromMs` is played, by the
// output timestamp nearest it; onsets() gives every sound's.
const kFirstLoudAfter = `(fromMs) => onsets().find((t) => t > fromMs) ?? NaN`;
const kOnsets = `() => {
  const rate = quafflinTest.sound().rate;
  const heard = (frame) => {
    const t = frame / rate;
    let best = null;
    for (const [ct, pt] of watch.stamps) if (!best || Math.abs(ct - t) < Math.abs(best[0] - t)) best = [ct, pt];
    return best ? best[1] + (t - best[0]) * 1000 : NaN;
  };
  const found = [];
  let quiet = 0;
  for (const piece of watch.pieces) {
    for (let i = 0; i < piece.samples.length; ++i) {
      if (Math.abs(piece.samples[i]) <= ${kLoud}) {
        ++quiet;
        continue;
      }
      if (quiet > rate / 200) found.push(heard(piece.frame + i));  // after 5 ms of silence
      quiet = 0;
    }
  }
  return found;
}`;

async function LoadPage(browser, url) {
  await browser.Navigate(url);
  await browser.WaitForPageState('ready');
}

async function WaitFor(browser, expression, ms) {
  for (let waited = 0; waited < ms; waited += 50) {
    if (await browser.Evaluate(expression)) return true;
    await sleep(50);
  }
  return false;
}

const { server, url } = await Serve({ '/': pageDir });
// What a browser's pages throw, in a list of its own.
function CountExceptions(browser) {
  const exceptions = [];
  browser.listeners.push((message) => {
    if (message.method === 'Runtime.exceptionThrown') {
      const d = message.params.exceptionDetails;
      exceptions.push(d.exception ? d.exception.description : d.text);
    }
  });
  return exceptions;
}

const browser = await Browser.Launch(chromium, { width: 800, height: 600 });
CountExceptions(browser);
try {
  await LoadPage(browser, `${url}/?seed=${kSeed}`);
  await browser.Press(Keys.space);
  const started = Date.now();
  await WaitFor(browser, 'quafflinTest.sound().open', 2000);
  await browser.Evaluate(kWatch);
  await browser.Evaluate(`window.onsets = ${kOnsets}; window.firstLoudAfter = ${kFirstLoudAfter}`);
  if (!(await browser.Evaluate('quafflinTest.wakeLock().held'))) {
    Fail(`no wake lock while the program runs (${await browser.Evaluate('JSON.stringify(quafflinTest.wakeLock().errors)')})`);
  }
  await sleep(started + 7800 - Date.now());
  // The title tune's notes after the first (which starts as it is queued).
  const tune = await browser.Evaluate(`(() => {
    const heard = onsets();
    return watch.moments.slice(1).map((m) => (heard.find((t) => t > m - 5) ?? NaN) - m);
  })()`);
  if (tune.length < 6 || tune.some((t) => !(t >= -5))) {
    Fail(`the title tune's notes were not found: ${tune.join(', ')}`);
  } else {
    const worst = Math.max(...tune);
    console.log(`the title tune trails the clock: ${tune.map((t) => t.toFixed(1)).join(', ')} ms; at most ${worst.toFixed(1)} ms`);
    if (worst > kMaxTrailMs) Fail(`the title tune trails the clock by ${worst.toFixed(1)} ms, more than ${kMaxTrailMs} ms`);
  }
  await browser.Press(Keys.space);
  await sleep(1500);

  // Beeps 0.4 s apart keep the audio awake; then one after a rest of 2 s.
  const keys = [];
  for (let i = 0; i < 6; ++i) {
    keys.push({ at: await browser.Evaluate('performance.now()'), after: 'awake' });
    await browser.Press(i % 2 ? Keys.up : Keys.down);
    await sleep(400);
  }
  await sleep(2000);
  const rested = await browser.Evaluate('quafflinTest.sound().state');
  if (rested !== 'suspended') Fail(`the visible page's audio is "${rested}" after 2 s of silence, not at rest`);
  for (let i = 0; i < 3; ++i) {
    keys.push({ at: await browser.Evaluate('performance.now()'), after: 'rest' });
    await browser.Press(i % 2 ? Keys.up : Keys.down);
    await sleep(2000);
  }
  const latency = await browser.Evaluate('quafflinTest.soundLatency()');
  const ownMs = (latency[0] + latency[1]) * 1000;
  console.log(`the browser's audio latency: base ${(latency[0] * 1000).toFixed(1)} ms, output ${(latency[1] * 1000).toFixed(1)} ms`);
  const trails = { awake: [], rest: [] };
  for (const key of keys) {
    const [drawn, sound] = await browser.Evaluate(`[watch.presents.find((t) => t > ${key.at}), firstLoudAfter(${key.at})]`);
    if (!(drawn > 0) || !(sound > 0)) {
      Fail(`the beep after the key at ${key.at.toFixed(0)} ms: picture drawn at ${drawn}, sound at ${sound}`);
      continue;
    }
    trails[key.after].push(sound - drawn);
  }
  for (const [after, list] of Object.entries(trails)) {
    if (list.length === 0) continue;
    const worst = Math.max(...list);
    const mean = list.reduce((a, b) => a + b, 0) / list.length;
    console.log(`a key's beep trails the picture (${after === 'awake' ? 'audio awake' : 'first beep after a rest'}): ` +
                `${list.map((t) => t.toFixed(1)).join(', ')} ms; mean ${mean.toFixed(1)}, at most ${worst.toFixed(1)} ms`);
    if (worst > ownMs + 5) Fail(`a beep trails the picture by ${worst.toFixed(1)} ms, more than the browser's ${ownMs.toFixed(1)} ms and 5`);
  }

  // Hidden, the audio runs on (silent) for the program's clock, and the lock is let go; shown
  // again, the lock is taken again and the audio goes back to rest.
  const taken = await browser.Evaluate('quafflinTest.wakeLock().taken');
  await browser.Hide();
  await sleep(2000);
  const hidden = await browser.Evaluate('[document.visibilityState, quafflinTest.sound().state]');
  if (hidden.join() !== 'hidden,running') Fail(`hidden for 2 s the page is ${hidden[0]} and its audio ${hidden[1]}`);
  await browser.Show();
  if (!(await WaitFor(browser, `quafflinTest.wakeLock().held && quafflinTest.wakeLock().taken > ${taken}`, 2000))) {
    Fail('the wake lock was not taken again when the page was shown again');
  } else {
    console.log(`wake lock held while the program runs, taken again after the page was shown again (${taken + 1} times in all)`);
  }
  if (!(await WaitFor(browser, `quafflinTest.sound().state === 'suspended'`, 3000))) {
    Fail(`shown again and silent, the audio is "${await browser.Evaluate('quafflinTest.sound().state')}", not at rest`);
  }
} catch (e) {
  Fail(e.message);
} finally {
  await browser.Close();
}

// EXIT from the menu, with the closing screen's key pressed at a different moment of the beep
// on every load; the end closes the sound, and nothing may run on it afterwards. Nothing here
// is timed against the clock but each load's own moment, so the loads go four browsers at a
// time, each browser's pages one after another.
const kExitBrowsers = 4;
async function ExitLoads(first) {
  const exiting = await Browser.Launch(chromium, { width: 640, height: 480 });
  const exceptions = CountExceptions(exiting);
  let clean = 0;
  try {
    for (let load = first; load < kExitLoads; load += kExitBrowsers) {
      const before = exceptions.length;
      await LoadPage(exiting, `${url}/?seed=${kSeed + load}`);
      await exiting.Press(Keys.space);
      for (const key of [Keys.space, Keys.up, Keys.enter]) await exiting.Press(key);
      // The typed-ahead keys reach the closing screen at about 6.6 s, with a beep of 0.17 s;
      // the key that ends the program comes 0 to 190 ms after.
      await WaitFor(exiting, 'performance.now() - quafflinTest.figures.startMs > 6600', 10000);
      await sleep((load * 10) % 200);
      let status = null;
      for (let i = 0; i < 40 && status === null; ++i) {
        await exiting.Press(Keys.space);
        await sleep(100);
        status = await exiting.Evaluate('quafflinTest.figures.exitStatus');
      }
      await sleep(300);  // any late callback of the closed sound would run by now
      const errors = await exiting.Evaluate('quafflinTest.sound().errors.length');
      if (status !== 0) Fail(`load ${load + 1}: the program ended with status ${status}`);
      else if (exceptions.length > before || errors) Fail(`load ${load + 1}: ${exceptions.slice(before).join('; ')}`);
      else ++clean;
    }
  } catch (e) {
    Fail(e.message);
  } finally {
    await exiting.Close();
  }
  return clean;
}
{
  const cleans = await Promise.all(Array.from({ length: kExitBrowsers }, (_, first) => ExitLoads(first)));
  const clean = cleans.reduce((a, b) => a + b, 0);
  console.log(`${clean} of ${kExitLoads} loads ended through EXIT with status 0 and no page error`);
  server.close();
}
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
