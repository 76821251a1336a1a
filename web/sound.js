// The speaker through Web Audio, rendered on the browser's audio thread (speaker_worklet.js)
// from what the program's machine tells it the speaker plays and will play.
//
// After a second of silence the context is suspended, so that a page at rest costs the
// browser nothing for its sound; the next change resumes it. While the page is hidden it keeps
// running, silent, and ticks: a hidden page's timers are throttled (to once a minute after a
// few minutes in Chromium), the audio thread is not, so its ticks end the program's waits on
// time.
//
// Every callback checks that it belongs to the sound still open: a closed context never
// reaches the program.
'use strict';

const QuafflinSound = (() => {
  const kSynthRate = 48000;
  // The speaker is heard this long after the clock's moment (the audio's own latency
  // included, as far as the browser knows it): about the picture's own delay to the screen.
  const kTrailMs = 10;
  const kHiddenTickMs = 250;  // besides a tick at each wait's end, should one go astray
  const kMaxPending = 4096;  // changes kept while the worklet loads

  const sound = {
    context: null,
    node: null,
    generation: 0,
    pending: [],
    seq: 0,
    lag: null,
    resting: false,
    muted: false,
    hidden: false,
    recording: false,
    onRecord: null,  // gets each rendered piece (a Float32Array) while recording
    onTick: null,    // called on the audio thread's ticks while the page is hidden
    errors: [],      // what went wrong, for the tests
  };

  function Post(message) {
    if (sound.node) sound.node.port.postMessage(message);
    else if (sound.pending.length < kMaxPending) sound.pending.push(message);
  }

  // Starts the context and loads the worklet; called on the player's click or key, which the
  // browser asks for before a page may make sound. Returns whether the page has sound.
  sound.Open = () => {
    if (sound.context) return true;
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType || typeof AudioWorkletNode === 'undefined') return false;
    let context;
    try {
      context = new AudioContextType({ sampleRate: kSynthRate, latencyHint: 'interactive' });
    } catch (e) {
      try {
        context = new AudioContextType({ latencyHint: 'interactive' });
      } catch (e2) {
        return false;
      }
    }
    if (!context.audioWorklet) {
      context.close().catch(() => {});
      return false;
    }
    const generation = ++sound.generation;
    const mine = () => generation === sound.generation;
    sound.context = context;
    sound.resting = false;
    sound.lag = null;
    sound.hidden = document.visibilityState === 'hidden';
    context.audioWorklet.addModule(new URL('speaker_worklet.js', document.baseURI).href).then(() => {
      if (!mine()) return;
      const node = new AudioWorkletNode(context, 'quafflin-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { lagMs: Lag(context) },
      });
      node.port.onmessage = (e) => { if (mine()) OnMessage(e.data); };
      node.onprocessorerror = () => { if (mine()) sound.errors.push('the speaker processor failed'); };
      node.connect(context.destination);
      sound.node = node;
      node.port.postMessage({ t: 'mute', muted: sound.muted });
      node.port.postMessage({ t: 'record', on: sound.recording });
      if (sound.hidden) node.port.postMessage({ t: 'clock', everyMs: kHiddenTickMs });
      for (const m of sound.pending) node.port.postMessage(m);
      sound.pending = [];
    }).catch((e) => {
      if (!mine()) return;
      sound.errors.push('the speaker processor did not load: ' + e);
      sound.Close();
    });
    if (context.state === 'suspended') context.resume().catch(() => {});
    return true;
  };

  function OnMessage(m) {
    if (m.t === 'record') {
      if (sound.onRecord) sound.onRecord(m.samples, m);
    } else if (m.t === 'tick') {
      if (sound.onTick) sound.onTick();
    } else if (m.t === 'idle') {
      // Silent for a while, and nothing posted since: rest, unless the page is hidden and
      // needs the audio thread's ticks.
      if (m.seq === sound.seq && !sound.hidden) Rest();
    }
  }

  // What the processor's lag must be for the trail: the audio's latency taken off.
  function Lag(context) {
    const latency = context.outputLatency > 0 ? context.outputLatency : context.baseLatency || 0;
    return kTrailMs - latency * 1000;
  }

  function Rest() {
    const context = sound.context;
    if (!context || sound.resting || context.state === 'closed') return;
    sound.resting = true;
    context.suspend().catch(() => {});
  }

  function Resume() {
    const context = sound.context;
    if (!context || context.state === 'closed') return;
    sound.resting = false;
    if (context.state !== 'running') context.resume().catch(() => {});
  }

  // As the clock reaches the cycle `now` the speaker plays `hz` (0: silent), set at the cycle
  // `since`, then the `changes` ([cycle, hz, cycle, hz, ...]) unless it is told otherwise.
  sound.Schedule = (now, since, hz, changes) => {
    const context = sound.context;
    if (!context) return;
    if (sound.resting) Resume();
    // The browser may learn its output's latency only once the output runs.
    const lag = Lag(context);
    if (lag !== sound.lag) {
      sound.lag = lag;
      Post({ t: 'lag', ms: lag });
    }
    Post({ t: 'schedule', now, since, hz, changes, seq: ++sound.seq });
  };

  sound.SetMuted = (muted) => {
    sound.muted = muted;
    if (sound.node) sound.node.port.postMessage({ t: 'mute', muted });
  };

  sound.SetRecording = (on) => {
    sound.recording = on;
    if (sound.node) sound.node.port.postMessage({ t: 'record', on });
  };

  // Hidden: the audio keeps running, silent, and ticks; shown again: it may rest again.
  sound.SetHidden = (hidden) => {
    if (hidden === sound.hidden) return;
    sound.hidden = hidden;
    if (!sound.context) return;
    if (hidden) Resume();
    Post({ t: 'clock', everyMs: hidden ? kHiddenTickMs : 0 });
  };

  // While the page is hidden, a tick when the program's wait ends (performance.now()'s `ms`),
  // from a worker's timer, which keeps its time to the millisecond. The audio thread's own
  // ticks, a few a second, are there should the worker's be held up: it renders in bursts
  // some milliseconds apart, too coarse for a tune's waits, but runs whatever the browser does
  // to the page's other work.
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
    ++sound.generation;
    const { context, node } = sound;
    sound.context = null;
    sound.node = null;
    sound.pending = [];
    sound.resting = false;
    if (node) {
      node.port.onmessage = null;
      node.onprocessorerror = null;
      node.port.postMessage({ t: 'stop' });
      node.port.close();
      node.disconnect();
    }
    if (context && context.state !== 'closed') context.close().catch(() => {});
  };

  document.addEventListener('visibilitychange', () => sound.SetHidden(document.visibilityState === 'hidden'));
  return sound;
})();
