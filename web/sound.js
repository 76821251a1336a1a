// The speaker through Web Audio: what the program's machine tells it the speaker plays and will
// play is rendered here (web/speaker_synth.js) a little ahead of the audio output, and handed
// to the output as buffers that start at their exact frames. The browser then plays them with
// no script of ours on its audio thread: an audio worklet would wake a thread of its own for
// every buffer the output takes, which costs a page more than all the rest of its sound.
//
// The rendering goes quantum by quantum (128 frames, the output's own step), as the output
// would render it, keeping what it rendered ahead and the state before each quantum. What the
// program says afterwards takes effect at the output's present frame, as if the output had
// heard it there: the rendering goes back to that frame and on again, and only the buffers
// from the first quantum that comes out differently are replaced.
//
// A cycle is played a fixed lag after the moment the clock reached it: the lag is the page's
// (a few milliseconds) less the audio's own latency, so the changes announced ahead are placed
// before their moment comes. A sound that starts before it could be announced (a key's beep)
// starts at once and keeps its length. The mapping from cycles to frames moves only while the
// speaker is silent, so that every note keeps its exact length however the two clocks wander.
//
// After a second of silence the context is suspended, so that a page at rest costs the
// browser nothing for its sound; the next change resumes it. While the page is hidden it keeps
// running, silent, and ticks: a hidden page's timers are throttled (to once a minute after a
// few minutes in Chromium), the audio output's are not, so the ends of its buffers end the
// program's waits on time.
//
// Every callback checks that it belongs to the sound still open: a closed context never
// reaches the program.
'use strict';

const QuafflinSound = (() => {
  const { SpeakerSynth, kTimerHz } = QuafflinSpeakerSynth;
  const kSynthRate = 48000;
  const kQuantum = 128;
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
  const kRecordFrames = 1024;

  const sound = {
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
    errors: [],      // what went wrong, for the tests
  };

  // What the output plays, rendered ahead: the speaker's synthesis and the mapping from the
  // clock's cycles to the output's frames, quantum by quantum.
  class SpeakerFeed {
    constructor(rate, lagMs) {
      this.rate = rate;
      this.synth = new SpeakerSynth(rate);
      this.lagFrames = lagMs * rate / 1000;
      // The timeline and the recent figures are never changed in place, only replaced, so
      // that the state kept before each quantum may share them.
      this.timeline = [];            // { cycle, hz } not yet played
      this.cycleBase = null;         // cycles are counted from here, to keep the sums small
      this.offset = null;            // frame = (cycle - cycleBase) * rate / kTimerHz + offset
      this.playedCycle = -Infinity;  // the cycles before this one have been rendered
      this.recent = [];              // frame less the cycle's frames, as the last posts showed
      this.changes = [];
    }

    Frame() { return this.synth.frame; }

    Save() {
      return { synth: this.synth.Save(), lagFrames: this.lagFrames, timeline: this.timeline,
               cycleBase: this.cycleBase, offset: this.offset, playedCycle: this.playedCycle,
               recent: this.recent };
    }

    Load(saved) {
      this.synth.Load(saved.synth);
      this.lagFrames = saved.lagFrames;
      this.timeline = saved.timeline;
      this.cycleBase = saved.cycleBase;
      this.offset = saved.offset;
      this.playedCycle = saved.playedCycle;
      this.recent = saved.recent;
    }

    // Whether nothing sounds, nothing is to come and nothing of an edge is left to fade: the
    // frames from here on are silent until the program says otherwise.
    Quiet() {
      if (this.synth.Sounding() || this.timeline.length > 0) return false;
      const ring = this.synth.ring;
      for (let i = 0; i < ring.length; ++i) if (ring[i] !== 0) return false;
      return true;
    }

    FramesOf(cycle) { return (cycle - this.cycleBase) * this.rate / kTimerHz; }

    Target() { return (this.recent.length > 0 ? Math.min(...this.recent) : 0) + this.lagFrames; }

    // As the clock reaches the cycle `now`, the speaker plays `hz` set at the cycle `since`,
    // then `changes`; heard at the frame being rendered.
    Schedule(now, since, hz, changes) {
      if (this.cycleBase === null) this.cycleBase = now;
      // The frame being rendered as the post arrives against the clock's cycle as it was
      // posted; the least of the last few is the truest (the others waited longer on the way).
      this.recent = this.recent.slice(this.recent.length >= 16 ? 1 : 0);
      this.recent.push(this.synth.frame - this.FramesOf(now));
      if (this.offset === null) this.offset = this.Target();
      const timeline = [{ cycle: since, hz }];
      for (let i = 0; i + 1 < changes.length; i += 2) timeline.push({ cycle: changes[i], hz: changes[i + 1] });
      this.timeline = timeline;
    }

    // Placed again only while silent, so that no note is stretched or cut short: at the lag,
    // unless by then a sound should have started already (it was posted too late to be
    // announced ahead): then that sound starts at once, whole.
    Replace() {
      const target = this.Target();
      let hz = null;
      let start = 0;
      for (const c of this.timeline) {
        if (this.FramesOf(c.cycle) + target > this.synth.frame) break;
        if (c.hz !== hz) start = c.cycle;
        hz = c.hz;
      }
      this.offset = hz ? this.synth.frame - this.FramesOf(start) : target;
    }

    // The next quantum into `out`.
    Render(out) {
      // A schedule posted again repeats what has been played already: that part only says
      // what the speaker should play now, which differs only when the program changed its mind.
      let passed = 0;
      let expected = null;
      let run = 0;  // where the run of changes that set `expected` begins
      for (const c of this.timeline) {
        if (c.cycle >= this.playedCycle) break;
        if (c.hz !== expected) run = passed;
        expected = c.hz;
        ++passed;
      }
      const synth = this.synth;
      if (!synth.Sounding() && expected && expected !== synth.hz) {
        // A sound that should have begun already (it could not be announced ahead): it
        // starts now, whole.
        this.timeline = this.timeline.slice(run);
        this.offset = synth.frame - this.FramesOf(this.timeline[0].cycle);
        this.playedCycle = this.timeline[0].cycle;
      } else {
        if (passed > 0) this.timeline = this.timeline.slice(passed);
        if (expected !== null && expected !== synth.hz) synth.SetSpeaker(synth.frame, expected);
        if (!synth.Sounding() && this.timeline.length > 0) this.Replace();
      }
      const changes = this.changes;
      changes.length = 0;
      for (const c of this.timeline) changes.push({ frame: this.FramesOf(c.cycle) + this.offset, hz: c.hz });
      const played = synth.Render(out, changes);
      if (played > 0) this.timeline = this.timeline.slice(played);
      this.MarkPlayed();
    }

    // Passes silence to `frame` without rendering it (only when Quiet()).
    SkipTo(frame) {
      this.synth.Pass(frame);
      this.MarkPlayed();
    }

    MarkPlayed() {
      if (this.offset === null) return;
      this.playedCycle = Math.max(this.playedCycle,
                                  this.cycleBase + (this.synth.frame - this.offset) * kTimerHz / this.rate);
    }
  }

  // The open sound: the context, the feed, the quanta rendered ahead of the output (each with
  // the feed's state before it) and the buffers handed to the output.
  let context = null;
  let output = null;
  let feed = null;
  let ahead = [];    // { frame, samples, before, loud }, from the output's frame on, in order
  let sources = [];  // { node, start, end } handed to the output
  let rendered = 0;  // the frame after the last one rendered
  let loudUntil = 0; // the frame after the last sound rendered
  let record = null;
  let recordAt = 0;
  let recordFrame = 0;
  let spokeAt = 0;   // the output's frame when the program last said what the speaker plays
  let feedTimer = 0;
  let restTimer = 0;
  let restFrom = null;  // the frame the rest timer counts from
  let tickSource = null;

  // The output's present frame: the next quantum it renders.
  function OutputFrame() {
    return Math.round(context.currentTime * context.sampleRate / kQuantum) * kQuantum;
  }

  function Record(samples, frame) {
    if (!sound.recording) return;
    for (let i = 0; i < samples.length;) {
      if (!record) {
        record = new Float32Array(kRecordFrames);
        recordAt = 0;
        recordFrame = frame + i;  // the context's frame of the piece's first sample
      }
      const n = Math.min(samples.length - i, kRecordFrames - recordAt);
      record.set(samples.subarray(i, i + n), recordAt);
      recordAt += n;
      i += n;
      if (recordAt === kRecordFrames) {
        if (sound.onRecord) sound.onRecord(record, { frame: recordFrame });
        record = null;
      }
    }
  }

  // Renders the quanta up to `end` (they are played as they come) and keeps them; silence
  // from where the feed falls quiet on is left to pass as it is played (unless recording).
  function RenderTo(end) {
    while (rendered < end) {
      if (!sound.recording && feed.Quiet()) return;
      const before = feed.Save();
      const samples = new Float32Array(kQuantum);
      feed.Render(samples);
      let loud = false;
      for (let i = 0; i < kQuantum; ++i) if (samples[i] !== 0) { loud = true; break; }
      ahead.push({ frame: rendered, samples, before, loud });
      if (loud) loudUntil = rendered + kQuantum;
      rendered += kQuantum;
    }
  }

  // The quanta before `frame` have been played: recorded, and let go of.
  function Drop(frame) {
    let done = 0;
    for (; done < ahead.length && ahead[done].frame + kQuantum <= frame; ++done) {
      Record(ahead[done].samples, ahead[done].frame);
    }
    if (done > 0) ahead.splice(0, done);
  }

  // What the output has played up to `frame` is final.
  function Settle(frame) {
    Drop(frame);
    sources = sources.filter((s) => s.end > frame);
    // Should the page's thread come back late, what it did not render in time is gone, but
    // the feed goes through it all the same; silence it passes at once, unless recording.
    while (rendered < frame) {
      if (feed.Quiet() && !sound.recording) {
        feed.SkipTo(frame);
        rendered = frame;
        break;
      }
      RenderTo(Math.min(frame, rendered + 64 * kQuantum));
      Drop(frame);
    }
  }

  // How far ahead of the output the rendering reaches, in frames.
  function AheadFrames() {
    const ms = sound.hidden ? kHiddenAheadMs : kAheadMs;
    return Math.ceil(ms * context.sampleRate / 1000 / kQuantum) * kQuantum;
  }

  // Buffers for the quanta [from, to) of `ahead`, but for the silence at either end, each at
  // most a quarter of the look-ahead long: the end of each brings the page's thread back to
  // render on.
  function Hand(from, to) {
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
    if (!context || !feed) return;
    const now = OutputFrame();
    Settle(now);
    const aheadFrames = AheadFrames();
    if (change) {
      // Back to the present frame, the change heard there, and on again; the quanta that come
      // out as before keep their buffers.
      const old = ahead;
      if (old.length > 0) feed.Load(old[0].before);
      const from = old.length > 0 ? old[0].frame : rendered;
      ahead = [];
      rendered = from;
      change(feed);
      RenderTo(Math.max(from + aheadFrames, old.length > 0 ? old[old.length - 1].frame + kQuantum : 0));
      let same = 0;
      while (same < old.length && same < ahead.length && Same(old[same].samples, ahead[same].samples)) ++same;
      if (same < old.length) Withdraw(from + same * kQuantum);
      Hand(same, ahead.length);
    } else if (rendered < now + aheadFrames / 2 && !feed.Quiet()) {
      const first = ahead.length;
      RenderTo(now + aheadFrames);
      Hand(first, ahead.length);
    }
    Keep(now, aheadFrames);
  }

  function Same(a, b) {
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // While sound is to come, the page's thread comes back to render on (and while recording,
  // to record the silence too); once all is silent, the audio rests a second after the last
  // sound or word of the program, unless the page is hidden. A timer already set for the same
  // is left as it is.
  function Keep(now, aheadFrames) {
    const generation = sound.generation;
    const more = !feed.Quiet();
    if ((more || sound.recording) && !feedTimer) {
      const ms = more ? Math.max(10, ((rendered - now - aheadFrames / 2) / context.sampleRate) * 1000) : 100;
      feedTimer = setTimeout(() => {
        feedTimer = 0;
        if (generation === sound.generation) Feed(null);
      }, ms);
    }
    const from = more || sound.hidden || sound.resting ? null : Math.max(loudUntil, spokeAt);
    if (from === restFrom) return;
    clearTimeout(restTimer);
    restFrom = from;
    if (from === null) return;
    restTimer = setTimeout(() => {
      restFrom = null;
      if (generation === sound.generation && !sound.hidden && feed.Quiet()) Rest();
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
    feed = new SpeakerFeed(context.sampleRate, sound.lag);
    feed.synth.muted = sound.muted;
    ahead = [];
    sources = [];
    record = null;
    feedTimer = restTimer = 0;
    restFrom = null;
    rendered = OutputFrame();
    loudUntil = spokeAt = rendered;
    feed.synth.frame = rendered;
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
    if (feed) Feed((f) => { f.synth.muted = muted; });
  };

  sound.SetRecording = (on) => {
    sound.recording = on;
    if (!on) record = null;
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

  // While the page is hidden, a tick when the program's wait ends (performance.now()'s `ms`),
  // from a worker's timer, which keeps its time to the millisecond. The output's own ticks, a
  // few a second, are there should the worker's be held up: they come in bursts some
  // milliseconds apart, too coarse for a tune's waits, but whatever the browser does to the
  // page's other work.
  let worker;
  sound.WakeAt = (ms) => {
    if (!sound.hidden) return;
    if (worker === undefined) {
      try {
        worker = new Worker(new URL('wake_worker.js', document.baseURI).href);
        worker.onmessage = () => { if (sound.hidden && sound.onTick) sound.onTick(); };
      } catch (e) {
        worker = null;
      }
    }
    if (worker) worker.postMessage(ms - performance.now() - sound.kEarlyMs);
  };
  sound.kEarlyMs = 2;  // a hidden page's ticks come this early, the page waits out the rest

  sound.Rate = () => (sound.context ? sound.context.sampleRate : 0);
  sound.State = () => (sound.context ? sound.context.state : 'none');

  // Ends the sound for good: nothing of it reaches the program afterwards.
  sound.Close = () => {
    // What the output has played is recorded first.
    if (context && feed && context.state !== 'closed') Settle(OutputFrame());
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
    ahead = [];
    feed = null;
    record = null;
    context = null;
    output = null;
    sound.context = null;
    sound.node = null;
    sound.resting = false;
    if (closing && closing.state !== 'closed') closing.close().catch(() => {});
  };

  document.addEventListener('visibilitychange', () => sound.SetHidden(document.visibilityState === 'hidden'));
  return sound;
})();
