// The page around the program: its start (the browser lets a page make sound only after a
// click or a key), full screen and mute, the keyboard's keys handed to the program, and the
// calls of the program's web machine, which reaches the page as Module.page. The picture is
// web/canvas.js's, the speaker's sound web/sound.js's, the screen kept on by web/wake_lock.js.
import { CanvasHeight, CanvasWidth, PresentPicture } from './canvas.js';
import { captions } from './captions.js';
import { ClockSeconds, figures } from './figures.js';
import { input } from './input.js';
import { PressKey } from './keys.js';
import { FocusOverlay, HideOverlay, OnOverlayPress, ShowOverlay } from './overlay.js';
import { page } from './page_state.js';
import { sound } from './sound.js';
import { SleepUntil } from './wait.js';
import { lock } from './wake_lock.js';
import { KeepOffline } from './offline.js';
import './touch.js';
import './test_seam.js';

const muteButton = document.getElementById('mute');
const fullButton = document.getElementById('full');

function ToggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  const shown = document.documentElement.requestFullscreen();
  if (shown) {
    // Escape is one of the program's keys: in full screen it goes to the program, and
    // holding it leaves full screen, where the browser can do so.
    shown.then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  }
}

// The button says what it will do.
function FullScreenLabel() {
  const leave = !!document.fullscreenElement;
  fullButton.textContent = leave ? 'Leave full screen' : 'Full screen';
  fullButton.title = (leave ? 'Leave full screen' : 'Full screen') + ' (F11 or Alt+Enter)';
}

function ToggleMute() {
  page.muted = !page.muted;
  muteButton.textContent = page.muted ? 'Sound: off' : 'Sound: on';
  sound.SetMuted(page.muted);
}

function Start() {
  if (page.state !== 'ready') return;
  page.state = 'running';
  HideOverlay();
  sound.Open();
  lock.Hold();
  figures.startMs = performance.now();
  captions.Started();
  const seed = new URLSearchParams(location.search).get('seed');
  page.module.callMain(seed !== null ? ['--seed', seed] : []);
}

function PressToStart() {
  if (page.state === 'ended') location.reload();
  else Start();
}

function OnKeyDown(e) {
  if (page.state === 'ready' || page.state === 'ended') {
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(e.key)) return;
    e.preventDefault();
    // The key that ended the program, held on, does not start it again.
    if (e.repeat) return;
    PressToStart();
    return;
  }
  if (page.state !== 'running') return;
  if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
    e.preventDefault();
    if (!e.repeat) ToggleFullScreen();
    return;
  }
  if (e.key === 'F8' && e.ctrlKey) {
    e.preventDefault();
    if (!e.repeat) ToggleMute();
    return;
  }
  if (e.isComposing) return;
  if (PressKey(e.key, e.shiftKey, e.ctrlKey, e.altKey, e)) e.preventDefault();
}

OnOverlayPress(PressToStart);
document.addEventListener('fullscreenchange', FullScreenLabel);
// Where the page cannot have the full screen (a phone's browser without it) the button
// would do nothing.
if (!document.documentElement.requestFullscreen) fullButton.hidden = true;
muteButton.addEventListener('click', () => { ToggleMute(); muteButton.blur(); });
fullButton.addEventListener('click', () => { ToggleFullScreen(); fullButton.blur(); });
window.addEventListener('keydown', OnKeyDown, { capture: true });
input.Attach(page, { press: PressToStart });

// Called by the web machine.
page.attach = (module, machine, keyName, keyNameSize, originMs) => {
  figures.clockOriginMs = originMs;
  page.module = module;
  page.machine = machine;
  page.keyName = keyName;
  page.keyNameSize = keyNameSize;
  return sound.context !== null;
};
page.canvasWidth = CanvasWidth;
page.canvasHeight = CanvasHeight;
page.present = PresentPicture;
// What the game tells the players (web/captions.js); `batch` is shared by the announcements
// one picture shows.
page.tell = (json, batch) => captions.Tell(json, batch);
page.fatal = (message) => {
  page.fatalMessage = message;
};
page.ended = (status) => {
  page.state = 'ended';
  figures.exitStatus = status;
  page.machine = 0;
  sound.Close();
  lock.Release();
  captions.Ended();
  const why = page.fatalMessage ? page.fatalMessage + '. ' : '';
  ShowOverlay(why + 'QUAFFLIN has ended.', true);
};
page.speakerSchedule = (now, since, hz, changes) => sound.Schedule(now, since, hz, changes);
page.sleepUntil = SleepUntil;
page.keyWait = (keys) => {
  figures.keyWaitKeys = keys;
  figures.keyWaitAt = ClockSeconds();
};

// emscripten's loader (quafflin.js, which comes after this) takes its settings from
// window.Module, where index.html has been compiling the program's module since the page was
// read; the machine reaches the page as Module.page.
const compiling = window.Module.compiling;
window.Module = {
  page,
  noInitialRun: true,
  instantiateWasm: (imports, receive) => {
    compiling.then((module) => WebAssembly.instantiate(module, imports))
      .then((instance) => receive(instance), (e) => window.Module.onAbort(String(e)));
    return {};
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    page.module = window.Module;
    page.state = 'ready';
    ShowOverlay('', false);
    FocusOverlay();
    figures.readyMs = performance.now();
    // Keeping the files for play offline is no part of the start: it comes in a turn of its own.
    setTimeout(KeepOffline, 0);
  },
  onAbort: (what) => {
    page.state = 'ended';
    ShowOverlay('QUAFFLIN stopped: ' + what + '.', true);
  },
};
