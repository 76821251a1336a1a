// The program's waits, ended on time in a hidden page too. The machine waits on a timer of its
// own and lets the page end the wait early; a hidden page's timers are throttled (to one wake a
// second, and after a while to one a minute), so there a worker's timer (web/wake_worker.js),
// which keeps its time to the millisecond, ticks when the wait is to end, and the audio
// output's ticks (web/sound.js), a few a second, are there should the worker's be held up:
// they come in bursts some milliseconds apart, too coarse for a tune's waits, but whatever the
// browser does to the page's other work. A tick that comes before the wait's end asks the
// worker again for the rest, which it rounds up to its next millisecond: a tune's waits end
// within the note player's tick of 1.7 ms.
import { figures } from './figures.js';
import { page } from './page_state.js';
import { sound } from './sound.js';

let wakeAtMs = 0;  // when the program's present wait ends
let worker;

// Asks the worker for a tick at the wait's end.
function AskWorker() {
  if (worker === undefined) {
    try {
      worker = new Worker(new URL('wake_worker.js', document.baseURI).href, { type: 'module' });
      worker.onmessage = () => { if (sound.hidden) Tick(); };
    } catch (e) {
      worker = null;
    }
  }
  if (worker) worker.postMessage(wakeAtMs - performance.now());
}

function Tick() {
  if (!page.wake) return;
  if (performance.now() < wakeAtMs) {
    AskWorker();
    return;
  }
  page.wake();
}

// The program waits until performance.now() is `ms`.
export function SleepUntil(ms) {
  ++figures.sleeps;
  wakeAtMs = ms;
  if (sound.hidden) AskWorker();
}

sound.onTick = Tick;
