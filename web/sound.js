// The speaker through Web Audio: what web/speaker_feed.js renders a little ahead of the audio
// output is handed to the output here as buffers that start at their exact frames. The browser
// then plays them with no script of ours on its audio thread: an audio worklet would wake a
// thread of its own for every buffer the output takes, which costs a page more than all the
// rest of its sound. What the program says afterwards replaces only the buffers from the first
// quantum that comes out differently.
//
// After a second of silence the context is suspended, so that a page at rest costs the
// browser nothing for its sound; the next change resumes it. While the page is hidden it keeps
// running, silent, and ticks: a hidden page's timers are throttled (to once a minute after a
// few minutes in Chromium), the audio output's are not, so the ends of its buffers end the
// program's waits on time (web/wait.js).
//
// Every callback checks that it belongs to the sound still open: a closed context never
// reaches the program.
import { AheadRender, kQuantum } from './speaker_feed.js';

const kSynthRate = 48000;
// The speaker is heard this long after the clock's moment (the audio's own latency
// included, as far as the browser knows it): about the picture's own delay to the screen.
const kTrailMs = 10;
// Rendered this far ahead of the output: the page's thread must come back before it runs
// out, which it does at every clock tick while the program runs, and at the end of each
// buffer. A hidden page's thread may be held back longer.
const kAheadMs = 250;
const kHiddenAheadMs = 1000;
const kHiddenTickMs = 250;  // besides a tick at each wait's end, should one go astray
const kRestMs = 1000;       // silent this long: the audio rests

export const sound = {
  context: null,
  node: null,  // the speaker's way to the output, once the sound is open
  generation: 0,
  lag: null,
  resting: false,
  muted: false,
  hidden: false,
  recording: false,
  onRecord: null,  // gets each rendered piece (a Float32Array) while recording
  onTick: null,    // called on the audio output's ticks while the page is hidden
  errors: [],      // what went wrong
};

// The open sound: the context, what is rendered ahead of the output, and the buffers handed
// to it.
let context = null;
let output = null;
let render = null;
let sources = [];  // { node, start, end } handed to the output
let spokeAt = 0;   // the output's frame when the program last said what the speaker plays
let feedTimer = 0;
let restTimer = 0;
let restFrom = null;  // the frame the rest timer counts from
let tickSource = null;

// The output's present frame: the next quantum it renders.
function OutputFrame() {
  return Math.round(context.currentTime * context.sampleRate / kQuantum) * kQuantum;
}

// What the output has played up to `frame` is final.
function Settle(frame) {
  render.Settle(frame);
  sources = sources.filter((s) => s.end > frame);
}

// How far ahead of the output the rendering reaches, in frames.
function AheadFrames() {
  const ms = sound.hidden ? kHiddenAheadMs : kAheadMs;
  return Math.ceil(ms * context.sampleRate / 1000 / kQuantum) * kQuantum;
}

// Buffers for the quanta [from, to) rendered ahead, but for the silence at either end, each at
// most a quarter of the look-ahead long: the end of each brings the page's thread back to
// render on.
function Hand(from, to) {
  const ahead = render.ahead;
  while (from < to && !ahead[from].loud) ++from;
  while (to > from && !ahead[to - 1].loud) --to;
  const quanta = Math.max(1, Math.floor(AheadFrames() / 4 / kQuantum));
  for (let first = from; first < to; first += quanta) {
    const last = Math.min(to, first + quanta);
    const buffer = context.createBuffer(1, (last - first) * kQuantum, context.sampleRate);
    const data = buffer.getChannelData(0);
    for (let i = first; i < last; ++i) data.set(ahead[i].samples, (i - first) * kQuantum);
    const node = context.createBufferSource();
    node.buffer = buffer;
    node.connect(output);
    const start = ahead[first].frame;
    const generation = sound.generation;
    node.onended = () => { if (generation === sound.generation) Feed(null); };
    node.start(start / context.sampleRate);
    sources.push({ node, start, end: start + (last - first) * kQuantum });
  }
}

// Takes back what the output has not played from `frame` on.
function Withdraw(frame) {
  const kept = [];
  for (const s of sources) {
    if (s.end <= frame) {
      kept.push(s);
    } else if (s.start >= frame) {
      s.node.onended = null;
      s.node.disconnect();
    } else {
      s.node.stop(frame / context.sampleRate);
      s.end = frame;
      kept.push(s);
    }
  }
  sources = kept;
}

// Brings the output up to date: `change` (a function of the feed), when given, is heard at
// the output's present frame; then the rendering reaches ahead again.
function Feed(change) {
  if (!context || !render) return;
  const now = OutputFrame();
  Settle(now);
  const aheadFrames = AheadFrames();
  if (change) {
    // The quanta that come out as before keep their buffers.
    const { same, changedFrom } = render.Change(change, aheadFrames);
    if (changedFrom !== null) Withdraw(changedFrom);
    Hand(same, render.ahead.length);
  } else if (render.rendered < now + aheadFrames / 2 && !render.Quiet()) {
    const first = render.ahead.length;
    render.RenderTo(now + aheadFrames);
    Hand(first, render.ahead.length);
  }
  Keep(now, aheadFrames);
}

// While sound is to come, the page's thread comes back to render on (and while recording,
// to record the silence too); once all is silent, the audio rests a second after the last
// sound or word of the program, unless the page is hidden. A timer already set for the same
// is left as it is.
function Keep(now, aheadFrames) {
  const generation = sound.generation;
  const more = !render.Quiet();
  if ((more || sound.recording) && !feedTimer) {
    const ms = more ? Math.max(10, ((render.rendered - now - aheadFrames / 2) / context.sampleRate) * 1000) : 100;
    feedTimer = setTimeout(() => {
      feedTimer = 0;
      if (generation === sound.generation) Feed(null);
    }, ms);
  }
  const from = more || sound.hidden || sound.resting ? null : Math.max(render.loudUntil, spokeAt);
  if (from === restFrom) return;
  clearTimeout(restTimer);
  restFrom = from;
  if (from === null) return;
  restTimer = setTimeout(() => {
    restFrom = null;
    if (generation === sound.generation && !sound.hidden && render.Quiet()) Rest();
  }, Math.max(0, ((from - now) / context.sampleRate) * 1000 + kRestMs));
}

// Starts the context; called on the player's click or key, which the browser asks for
// before a page may make sound. Returns whether the page has sound.
sound.Open = () => {
  if (sound.context) return true;
  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextType) return false;
  let opened;
  try {
    opened = new AudioContextType({ sampleRate: kSynthRate, latencyHint: 'interactive' });
  } catch (e) {
    try {
      opened = new AudioContextType({ latencyHint: 'interactive' });
    } catch (e2) {
      return false;
    }
  }
  ++sound.generation;
  context = opened;
  sound.context = context;
  sound.resting = false;
  sound.hidden = document.visibilityState === 'hidden';
  output = context.createGain();
  output.connect(context.destination);
  sound.node = output;
  sound.lag = Lag();
  render = new AheadRender(context.sampleRate, sound.lag, OutputFrame());
  render.feed.synth.muted = sound.muted;
  render.SetRecording(sound.recording);
  render.onRecord = (samples, m) => { if (sound.onRecord) sound.onRecord(samples, m); };
  sources = [];
  feedTimer = restTimer = 0;
  restFrom = null;
  spokeAt = render.rendered;
  if (sound.hidden) Ticks();
  if (context.state === 'suspended') context.resume().catch(() => {});
  return true;
};

// What the feed's lag must be for the trail: the audio's latency taken off.
function Lag() {
  const latency = context.outputLatency > 0 ? context.outputLatency : context.baseLatency || 0;
  return kTrailMs - latency * 1000;
}

function Rest() {
  if (!context || sound.resting || context.state === 'closed') return;
  sound.resting = true;
  context.suspend().catch(() => {});
}

function Resume() {
  if (!context || context.state === 'closed') return;
  sound.resting = false;
  if (context.state !== 'running') context.resume().catch(() => {});
}

// While the page is hidden, a silent buffer after another, whose ends tick.
function Ticks() {
  if (tickSource || !context) return;
  const generation = sound.generation;
  const next = () => {
    if (generation !== sound.generation || !sound.hidden) {
      tickSource = null;
      return;
    }
    const node = context.createBufferSource();
    node.buffer = context.createBuffer(1, Math.round(kHiddenTickMs * context.sampleRate / 1000), context.sampleRate);
    node.connect(output);
    node.onended = () => {
      if (generation !== sound.generation) return;
      next();
      if (sound.onTick) sound.onTick();
    };
    node.start();
    tickSource = node;
  };
  next();
}

// As the clock reaches the cycle `now` the speaker plays `hz` (0: silent), set at the cycle
// `since`, then the `changes` ([cycle, hz, cycle, hz, ...]) unless it is told otherwise.
sound.Schedule = (now, since, hz, changes) => {
  if (!context) return;
  if (sound.resting) Resume();
  // The browser may learn its output's latency only once the output runs.
  const lag = Lag();
  const newLag = lag !== sound.lag;
  sound.lag = lag;
  Feed((f) => {
    spokeAt = f.Frame();
    if (newLag) f.lagFrames = lag * f.rate / 1000;
    f.Schedule(now, since, hz, changes);
  });
};

sound.SetMuted = (muted) => {
  sound.muted = muted;
  if (render) Feed((f) => { f.synth.muted = muted; });
};

sound.SetRecording = (on) => {
  sound.recording = on;
  if (render) render.SetRecording(on);
};

// Hidden: the audio keeps running, silent, and ticks; shown again: it may rest again.
sound.SetHidden = (hidden) => {
  if (hidden === sound.hidden) return;
  sound.hidden = hidden;
  if (!context) return;
  if (hidden) {
    Resume();
    Ticks();
  }
  Feed(null);
};

sound.Rate = () => (sound.context ? sound.context.sampleRate : 0);
sound.State = () => (sound.context ? sound.context.state : 'none');

// Ends the sound for good: nothing of it reaches the program afterwards.
sound.Close = () => {
  // What the output has played is recorded first.
  if (context && render && context.state !== 'closed') Settle(OutputFrame());
  ++sound.generation;
  clearTimeout(feedTimer);
  clearTimeout(restTimer);
  feedTimer = restTimer = 0;
  restFrom = null;
  const closing = context;
  for (const s of sources) {
    s.node.onended = null;
    s.node.disconnect();
  }
  if (tickSource) {
    tickSource.onended = null;
    tickSource.disconnect();
  }
  tickSource = null;
  sources = [];
  render = null;
  context = null;
  output = null;
  sound.context = null;
  sound.node = null;
  sound.resting = false;
  if (closing && closing.state !== 'closed') closing.close().catch(() => {});
};

// Looked up when called, so that a test may keep the audio from learning the page is hidden.
document.addEventListener('visibilitychange', () => sound.SetHidden(document.visibilityState === 'hidden'));
