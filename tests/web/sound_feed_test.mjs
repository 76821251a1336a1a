// The page's sound without a browser: web/sound.js and what it renders with in Node.js, with an
// audio output of its own that plays the buffers handed to it quantum by quantum, in bursts
// as a real output renders, and runs the page's timers and the buffers' ends in its time.
// Whatever the program says and whenever it says it, the output must play exactly what the
// sound recorded as played (the buffers taken back and handed again where the program
// changed its mind), and each sound must start where it should:
// - a tune announced ahead, posted again at every clock tick: its notes at the lag after
//   their moments, each of its exact length;
// - a key's beep nobody could announce: it starts at the output's present frame, whole;
// - a note cut short while it sounds, and the mute pressed in the middle of a note;
// - the page's thread coming back only at the ends of the buffers (its timers held back);
// - a note announced ahead and taken back before it starts;
// - the mute pressed in the silence just before a beep;
// - the page's audio at rest after a second of silence, and awake again at the next sound.
// Each is played again without recording, where the sound passes silence instead of rendering
// it: the output must play the same to the frame.
//   node sound_feed_test.mjs WEB_DIR
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webDir = process.argv[2];
if (!webDir) {
  console.error('usage: sound_feed_test.mjs WEB_DIR');
  process.exit(2);
}
const kRate = 48000;
const kQuantum = 128;
const kBurst = 4;  // quanta the output renders at a time
const kTimerHz = 1193182;
const kLagFrames = (10 - 32) * kRate / 1000;  // the page's trail less the output's latency
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

// A Web Audio output that mixes the buffers it was handed, in output time.
class FakeOutput {
  constructor() {
    this.frame = 0;
    this.timers = [];
    this.nextTimer = 1;
    this.sources = [];
    this.played = [];
    this.state = 'running';
    this.holdTimers = false;
    this.restedAt = undefined;  // the first frame the output stood still at
  }

  Now() { return (this.frame / kRate) * 1000; }

  Context() {
    const out = this;
    return class {
      constructor() {
        this.sampleRate = kRate;
        this.baseLatency = 0.01;
        this.outputLatency = 0.032;
        this.destination = {};
      }
      get currentTime() { return out.frame / kRate; }
      get state() { return out.state; }
      resume() { out.state = 'running'; return Promise.resolve(); }
      suspend() { out.state = 'suspended'; return Promise.resolve(); }
      close() { out.state = 'closed'; return Promise.resolve(); }
      createGain() { return { connect() {}, disconnect() {} }; }
      createBuffer(channels, frames) {
        const data = new Float32Array(frames);
        return { length: frames, getChannelData: () => data };
      }
      createBufferSource() {
        const source = { buffer: null, startFrame: null, stopFrame: Infinity, connected: false, begun: false, ended: false, onended: null,
                         connect() { this.connected = true; },
                         disconnect() { this.connected = false; },
                         start(when = 0) { this.startFrame = Math.round(when * kRate); },
                         stop(when = 0) { this.stopFrame = Math.round(when * kRate); } };
        out.sources.push(source);
        return source;
      }
    };
  }

  SetTimeout(f, ms) {
    const id = this.nextTimer++;
    this.timers.push({ id, at: this.Now() + Math.max(0, ms), f });
    return id;
  }

  ClearTimeout(id) { this.timers = this.timers.filter((t) => t.id !== id); }

  // One burst of quanta: what the sources play in it (a source started in the past starts at
  // once, as the browser's do), then the ends and the timers that came due.
  Render() {
    for (let q = 0; q < kBurst; ++q) {
      if (this.state !== 'running') return;
      const mix = new Float32Array(kQuantum);
      for (const s of this.sources) {
        if (!s.connected || s.startFrame === null || s.ended) continue;
        if (s.startFrame < this.frame && !s.begun) s.startFrame = this.frame;  // late: at once
        s.begun = true;
        const data = s.buffer.getChannelData(0);
        for (let i = 0; i < kQuantum; ++i) {
          const f = this.frame + i;
          if (f >= s.startFrame && f < s.stopFrame && f - s.startFrame < data.length) mix[i] += data[f - s.startFrame];
        }
      }
      this.played.push({ frame: this.frame, samples: mix });
      this.frame += kQuantum;
    }
    for (const s of this.sources) {
      if (s.ended || !s.connected || s.startFrame === null) continue;
      if (this.frame >= Math.min(s.stopFrame, s.startFrame + s.buffer.length)) {
        s.ended = true;
        if (s.onended) s.onended();
      }
    }
    this.sources = this.sources.filter((s) => !s.ended && (s.connected || s.startFrame === null));
    if (this.holdTimers) return;
    for (;;) {
      const due = this.timers.filter((t) => t.at <= this.Now()).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.ClearTimeout(due.id);
      due.f();
    }
  }

  // The frames played from `from` to `to`, silence where nothing was.
  Played(from, to) {
    const all = new Float32Array(to - from);
    for (const p of this.played) {
      for (let i = 0; i < kQuantum; ++i) {
        const f = p.frame + i;
        if (f >= from && f < to) all[f - from] = p.samples[i];
      }
    }
    return all;
  }
}

// A sound of its own for each run, on the run's output and timers: the browser's globals the
// module uses are set in Node's place before it is loaded afresh.
let loads = 0;
async function Load(output) {
  const browser = {
    window: { AudioContext: output.Context() },
    document: { visibilityState: 'visible', baseURI: 'http://localhost/', addEventListener() {} },
    setTimeout: (f, ms) => output.SetTimeout(f, ms),
    clearTimeout: (id) => output.ClearTimeout(id),
    performance: { now: () => output.Now() },
  };
  for (const [name, value] of Object.entries(browser)) {
    Object.defineProperty(globalThis, name, { value, writable: true, configurable: true });
  }
  const url = pathToFileURL(path.join(webDir, 'sound.js'));
  url.search = `?run=${++loads}`;
  return (await import(url.href)).sound;
}

// The clock's cycle at an output frame: the clock and the output keep the same time here.
const kCycleBase = 5e9;
const CycleAt = (frame) => Math.round(kCycleBase + frame * kTimerHz / kRate);

// Runs `script` ({ at: output frame, post: (sound, cycleNow) => ... }) against the output for
// `frames`, recording unless told otherwise; returns the output and what the sound recorded,
// frame by frame.
async function Run(script, frames, { holdTimers = false, recording = true } = {}) {
  const output = new FakeOutput();
  output.holdTimers = holdTimers;
  const sound = await Load(output);
  const recorded = [];
  sound.onRecord = (samples, m) => recorded.push({ frame: m.frame, samples: Float32Array.from(samples) });
  sound.SetRecording(recording);
  sound.Open();
  const steps = script.slice().sort((a, b) => a.at - b.at);
  while (output.frame < frames) {
    while (steps.length > 0 && steps[0].at <= output.frame) {
      const step = steps.shift();
      step.ranAt = output.frame;
      step.post(sound, CycleAt(output.frame));
    }
    output.Render();
    // A suspended output stands still: the test's time goes on.
    if (output.state !== 'running') {
      output.restedAt ??= output.frame;
      if (steps.length === 0) break;
      output.frame = Math.max(output.frame, steps[0].at);
      sound.Schedule(CycleAt(output.frame), CycleAt(output.frame), 0, []);
    }
  }
  const heard = new Float32Array(frames);
  for (const r of recorded) for (let i = 0; i < r.samples.length; ++i) if (r.frame + i < frames) heard[r.frame + i] = r.samples[i];
  const end = recorded.length > 0 ? recorded[recorded.length - 1].frame + recorded[recorded.length - 1].samples.length : 0;
  return { output, sound, heard, end };
}

// A band-limited edge rings on for a few frames either side of half the kernel's length: a
// sound's length is heard that close to its own.
const kRing = 16;

// The runs of sound in `samples`: [first loud frame, last loud frame + 1].
function Sounds(samples) {
  const runs = [];
  let quiet = Infinity;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) > 0.01) {
      if (quiet > 240) runs.push([i, i + 1]);
      else runs[runs.length - 1][1] = i + 1;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return runs;
}

// What the output played equals what the sound recorded; and played again without recording,
// where the sound renders no silence and passes it instead, it plays the same to the frame.
async function CheckPlayedAsRecorded(name, run, script, frames, options = {}) {
  const played = run.output.Played(0, run.end);
  let first = -1;
  for (let i = 0; i < run.end; ++i) {
    if (played[i] !== run.heard[i]) { first = i; break; }
  }
  if (run.end === 0) Fail(`${name}: nothing was recorded`);
  else if (first >= 0) Fail(`${name}: the output played ${played[first]} at frame ${first}, the sound recorded ${run.heard[first]}`);
  const ranAt = script.map((step) => step.ranAt);
  const unrecorded = await Run(script, frames, { ...options, recording: false });
  const a = run.output.Played(0, frames), b = unrecorded.output.Played(0, frames);
  const differ = a.findIndex((v, i) => v !== b[i]);
  if (differ >= 0) Fail(`${name}: unrecorded, the output played ${b[differ]} at frame ${differ}, not ${a[differ]} as when recording`);
  script.forEach((step, i) => { step.ranAt = ranAt[i]; });
}

const kCyclesPerMs = kTimerHz / 1000;
const Ms = (ms) => Math.round(ms * kRate / 1000);
// A tune announced 200 ms ahead: notes of 100 ms at 440, 660 and 880 Hz with 50 ms between,
// from 300 ms.
const kNotes = [[300, 400, 440], [450, 550, 660], [600, 700, 880]];
function TuneChanges(fromMs, toMs) {
  const changes = [];
  for (const [on, off, hz] of kNotes) {
    if (on >= fromMs && on < toMs) changes.push(kCycleBase + on * kCyclesPerMs, hz);
    if (off >= fromMs && off < toMs) changes.push(kCycleBase + off * kCyclesPerMs, 0);
  }
  return changes;
}
const speakerAt = (ms) => {
  let hz = 0, since = kCycleBase;
  for (const [on, off, h] of kNotes) {
    if (ms >= on) { hz = h; since = kCycleBase + on * kCyclesPerMs; }
    if (ms >= off) { hz = 0; since = kCycleBase + off * kCyclesPerMs; }
  }
  return [since, hz];
};
// Posted at every clock tick (55 ms) from 100 ms, as the page's machine does while a tune plays.
const tuneScript = [];
for (let ms = 100; ms < 900; ms += 55) {
  tuneScript.push({ at: Ms(ms), post: (sound, now) => {
    const [since, hz] = speakerAt(ms);
    sound.Schedule(now, since, hz, TuneChanges(ms, ms + 200));
  } });
}

{
  const run = await Run(tuneScript, Ms(3000));
  await CheckPlayedAsRecorded('a tune posted again at every tick', run, tuneScript, Ms(3000));
  const sounds = Sounds(run.heard);
  const wanted = kNotes.map(([on, off]) => [Ms(on) + kLagFrames, Ms(off) + kLagFrames]);
  // Each note's edges are band-limited steps: heard from about half the kernel after its
  // moment; the lag places the moment.
  const ok = sounds.length === wanted.length &&
             sounds.every(([a, b], i) => Math.abs(a - wanted[i][0] - 32) <= 34 && Math.abs(b - a - (wanted[i][1] - wanted[i][0])) <= kRing);
  if (!ok) Fail(`the tune's notes were heard at ${JSON.stringify(sounds)}, not at about ${JSON.stringify(wanted)} (+32 frames)`);
  if (run.output.restedAt === undefined) Fail('the audio did not rest after the tune');
  else if (run.output.restedAt < Ms(700) + kLagFrames + Ms(1000)) Fail(`the audio rested at frame ${run.output.restedAt}, before a second of silence`);
}

{
  // A key's beep of 80 ms, posted as it starts (nobody could announce it), after a while of
  // silence; the output heard of it first at the present frame.
  const key = { at: Ms(500), post: (sound, now) => sound.Schedule(now, now, 1000, [now + 80 * kCyclesPerMs, 0]) };
  const run = await Run([key], Ms(2000));
  const at = key.ranAt;
  await CheckPlayedAsRecorded('a key\'s beep', run, [key], Ms(2000));
  const sounds = Sounds(run.heard);
  if (sounds.length !== 1 || sounds[0][0] < at || sounds[0][0] > at + kQuantum + 64 || Math.abs(sounds[0][1] - sounds[0][0] - Ms(80)) > kRing) {
    Fail(`the beep posted at frame ${at} was heard at ${JSON.stringify(sounds)}, not at once and 80 ms long`);
  }
}

{
  // A long note, cut short by the program 150 ms in, and muted and unmuted on the way.
  const script = [
    { at: Ms(100), post: (sound, now) => sound.Schedule(now, now, 500, [now + 2000 * kCyclesPerMs, 0]) },
    { at: Ms(180), post: (sound) => sound.SetMuted(true) },
    { at: Ms(200), post: (sound) => sound.SetMuted(false) },
    { at: Ms(250), post: (sound, now) => sound.Schedule(now, now, 0, []) },
  ];
  const run = await Run(script, Ms(1500));
  const cut = script[3].ranAt;
  const unmuted = script[2].ranAt;
  await CheckPlayedAsRecorded('a note cut short, muted on the way', run, script, Ms(1500));
  const sounds = Sounds(run.heard);
  const last = sounds.length > 0 ? sounds[sounds.length - 1][1] : 0;
  if (sounds.length === 0 || last < cut || last > cut + kQuantum + 64) {
    Fail(`the note cut at frame ${cut} was heard until ${last}`);
  }
  const muted = run.heard.subarray(unmuted - Ms(5), unmuted);
  if (muted.some((v) => v !== 0)) Fail('the note was heard while muted');
}

{
  // The page's timers held back: the ends of the buffers alone bring its thread back.
  const script = [{ at: Ms(100), post: (sound, now) => sound.Schedule(now, now, 700, [now + 1500 * kCyclesPerMs, 0]) }];
  const run = await Run(script, Ms(2500), { holdTimers: true });
  await CheckPlayedAsRecorded('a long note with the page\'s timers held back', run, script, Ms(2500), { holdTimers: true });
  const sounds = Sounds(run.output.Played(0, Ms(2500)));
  if (sounds.length !== 1 || Math.abs(sounds[0][1] - sounds[0][0] - Ms(1500)) > kRing) {
    Fail(`with its timers held back the page played ${JSON.stringify(sounds)}, not one note of 1.5 s`);
  }
}

{
  // A note announced 150 ms ahead, which the program takes back before it starts: nothing is
  // heard, though its buffer was handed already.
  const script = [
    { at: Ms(100), post: (sound, now) => sound.Schedule(now, now, 0, [now + 150 * kCyclesPerMs, 600, now + 250 * kCyclesPerMs, 0]) },
    { at: Ms(150), post: (sound, now) => sound.Schedule(now, now, 0, []) },
  ];
  const run = await Run(script, Ms(1000));
  await CheckPlayedAsRecorded('a note taken back before it starts', run, script, Ms(1000));
  if (run.output.Played(0, Ms(1000)).some((v) => v !== 0)) Fail('the note taken back was heard');
}

{
  // Muted in the silence after a beep, the next beep at the output's next burst: the mute's
  // fade has gone through the silence between, rendered or passed, and that beep is silent.
  const beep = (ms) => ({ at: Ms(ms), post: (sound, now) => sound.Schedule(now, now, 1000, [now + 30 * kCyclesPerMs, 0]) });
  const script = [beep(100), { at: Ms(400), post: (sound) => sound.SetMuted(true) }, beep(410)];
  const run = await Run(script, Ms(1000));
  if (script[2].ranAt <= script[1].ranAt) Fail('the second beep was posted with the mute, not after it');
  await CheckPlayedAsRecorded('a beep just after the mute, in silence', run, script, Ms(1000));
  if (run.heard.subarray(script[2].ranAt, script[2].ranAt + Ms(60)).some((v) => v !== 0)) Fail('the beep after the mute was heard');
}

if (failures === 0) console.log('PASS');
process.exit(failures === 0 ? 0 : 1);
