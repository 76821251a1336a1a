// The one way the page's tests and cost scripts reach into the page: window.quafflinTest.
// It reads what the page's parts keep and counts (web/figures.js), and lets a test watch the
// machine's calls and the sound as it is played; the parts themselves carry nothing for tests.
import { captions } from './captions.js';
import { ClockSeconds, figures } from './figures.js';
import { input } from './input.js';
import { page } from './page_state.js';
import { sound } from './sound.js';
import { touch } from './touch.js';
import { lock } from './wake_lock.js';

// The machine's calls a test may watch, by the names a test gives them.
const kCalls = { present: 'present', schedule: 'speakerSchedule', tell: 'tell' };

const seam = {
  figures,
  state: () => page.state,
  // The program's clock, in seconds from its start (null before it starts).
  clock: () => (figures.clockOriginMs ? ClockSeconds() : null),
  muted: () => page.muted,
  // The keys the program has taken so far.
  keysTaken: () => (page.machine ? page.module._quafflin_web_keys_taken(page.machine) : 0),
  canvas: () => ({ width: page.canvasWidth(), height: page.canvasHeight() }),
  // `watcher` sees each call of the machine's (`what`: present, schedule or tell) with its
  // arguments before the page handles it.
  watch(what, watcher) {
    const name = kCalls[what];
    if (!name) throw new Error(`no call of the machine's is named ${what}`);
    const handle = page[name];
    page[name] = (...args) => {
      watcher(...args);
      return handle(...args);
    };
  },
  // Records what the audio output plays from now on: `listener` gets each piece (a
  // Float32Array) and { frame }, the context's frame of its first sample.
  recordSound(listener) {
    const before = sound.onRecord;
    sound.onRecord = (samples, m) => {
      listener(samples, m);
      if (before) before(samples, m);
    };
    sound.SetRecording(true);
  },
  // The page's audio never learns that it is hidden: what the browser does to a hidden page
  // on its own.
  keepSoundUnhidden() {
    sound.SetHidden = () => {};
  },
  sound: () => ({ open: sound.node !== null, rate: sound.Rate(), state: sound.State(), errors: sound.errors.slice() }),
  // The audio output's latencies and its timestamp (null while there is no context).
  soundLatency: () => (sound.context ? [sound.context.baseLatency, sound.context.outputLatency] : null),
  outputTimestamp: () => {
    const c = sound.context;
    if (!c || c.state !== 'running') return null;
    const t = c.getOutputTimestamp();
    return { contextTime: t.contextTime, performanceTime: t.performanceTime };
  },
  wakeLock: () => ({ held: lock.Held(), taken: lock.taken, errors: lock.errors.slice() }),
  touch: () => ({ layout: touch.layout, picture: touch.picture, viewport: touch.viewport }),
  captions: () => ({ note: captions.note, vibrations: figures.vibrations, flashes: figures.flashes }),
  words: (announcement, game) => captions.Words(announcement, game),
  pads: () => ({ polling: input.Polling(), listening: input.Listening() }),
};

window.quafflinTest = seam;
