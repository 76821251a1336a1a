// The page around the program: the start overlay (the browser lets a page make sound only
// after a click or a key), the canvas sized in real pixels, full screen and mute, the key
// presses handed to the program; the speaker's sound is web/sound.js's, the screen kept on
// by web/wake_lock.js.
'use strict';

const QuafflinPage = (() => {
  const screen = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const muteButton = document.getElementById('mute');
  const fullButton = document.getElementById('full');
  // Desynchronized: the rows put on the canvas go to the screen without waiting for the
  // page's next paint, which costs the browser a third less for each picture.
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
  const encoder = new TextEncoder();

  const page = {
    state: 'loading',  // loading, ready, running, ended
    module: null,
    machine: 0,
    keyName: 0,
    keyNameSize: 0,
    wake: null,  // set while the program waits: ends the wait early
    muted: false,
    touchScreen: false,
    // Figures for the page's tests.
    firstFrameMs: 0,
    readyMs: 0,
    startMs: 0,
    exitStatus: null,
    placement: null,
    soundRecord: null,  // an array to collect what the page plays, piece by piece
    soundRate: () => Sound.Rate(),
    soundState: () => Sound.State(),
    wakeAtMs: 0,  // when the program's present wait ends
    sleeps: 0,    // the program's waits so far
  };
  const Sound = QuafflinSound;
  const ScreenLock = QuafflinWakeLock;

  // The overlay's line, in the words of the screen: a touch screen is tapped. `why` comes
  // before it (the end, an error), `again` once the program has ended.
  let overlayWhy = null;
  let overlayAgain = false;
  let overlayArmed = true;
  function ShowOverlay(why, again) {
    overlayWhy = why;
    overlayAgain = again;
    const how = page.touchScreen ? 'Tap' : 'Click or press a key';
    const line = how + ' to start' + (again ? ' again.' : '');
    overlayText.textContent = why ? why + ' ' + line : line;
    overlay.hidden = false;
    // Only a press that begins on the end screen starts again: the tap that ended the program
    // lands its click here a moment later.
    if (again) overlayArmed = false;
  }
  // The page learns of a touch screen at its first touch at the latest (web/touch.js).
  page.touchShown = () => {
    page.touchScreen = true;
    if (!overlay.hidden && overlayWhy !== null) ShowOverlay(overlayWhy, overlayAgain);
  };

  function SizeCanvas(entry) {
    // The device pixels the browser reports for the box are exact where they agree with its
    // size in CSS pixels times the device pixel ratio (Chromium's phone emulation reports CSS
    // pixels there); else the product, rounded, is the best there is.
    const ratio = window.devicePixelRatio || 1;
    const box = screen.getBoundingClientRect();
    let width = Math.round(box.width * ratio);
    let height = Math.round(box.height * ratio);
    if (entry && entry.devicePixelContentBoxSize) {
      const device = entry.devicePixelContentBoxSize[0];
      if (Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
        width = device.inlineSize;
        height = device.blockSize;
      }
    }
    if (width === screen.width && height === screen.height) return;
    // A canvas sized afresh is opaque black already: filling it here would only make the
    // browser allocate and paint its pixels before the program has anything to show.
    screen.width = width;
    screen.height = height;
    if (page.machine) page.module._quafflin_web_resized(page.machine);
  }

  function Wake() {
    if (page.wake) page.wake();
  }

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
    Sound.SetMuted(page.muted);
  }

  function Start() {
    if (page.state !== 'ready') return;
    page.state = 'running';
    overlay.hidden = true;
    Sound.SetRecording(page.soundRecord !== null);
    Sound.Open();
    ScreenLock.Hold();
    page.startMs = performance.now();
    QuafflinCaptions.Started();
    const seed = new URLSearchParams(location.search).get('seed');
    page.module.callMain(seed !== null ? ['--seed', seed] : []);
  }

  function OnKeyDown(e) {
    if (page.state === 'ready' || page.state === 'ended') {
      if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(e.key)) return;
      e.preventDefault();
      // The key that ended the program, held on, does not start it again.
      if (e.repeat) return;
      if (page.state === 'ended') location.reload();
      else Start();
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

  // Hands one key to the program's type-ahead buffer, named as the browser names it
  // ("ArrowUp", "Enter") or as the one character it types. Returns whether the program took it.
  function PressKey(key, shift, ctrl, alt, e = null) {
    if (page.state !== 'running' || !page.machine) return false;
    const chars = Array.from(key);
    let name = '';
    let typed = 0;
    if (chars.length === 1) typed = chars[0].codePointAt(0);
    else name = key;
    const bytes = encoder.encode(name).subarray(0, page.keyNameSize - 1);
    const heap = page.module.HEAPU8;
    heap.set(bytes, page.keyName);
    heap[page.keyName + bytes.length] = 0;
    // A key without an event of its own (a touch key) is named by the page.
    const event = e || { key, code: 'Touch' + key, shiftKey: shift, ctrlKey: ctrl, altKey: alt, repeat: false };
    const taken = QuafflinInput.Key(event, typed);
    if (taken === 2) Wake();
    return taken !== 0;
  }
  // The page's other ways to press a key (the touch keys) come in here: a press, the repeat of
  // a key held down (kept only while no key waits), and its release.
  page.pressKey = (key) => PressKey(key, false, false, false);
  page.repeatKey = (key) => PressKey(key, false, false, false,
                                     { key, code: 'Touch' + key, shiftKey: false, ctrlKey: false, altKey: false, repeat: true });
  page.releaseKey = (key) => QuafflinInput.KeyUp({ key, code: 'Touch' + key });

  function PressToStart() {
    if (page.state === 'ended') location.reload();
    else Start();
  }

  overlay.addEventListener('pointerdown', () => { overlayArmed = true; });
  overlay.addEventListener('click', () => { if (overlayArmed) PressToStart(); });
  document.addEventListener('fullscreenchange', FullScreenLabel);
  // Where the page cannot have the full screen (a phone's browser without it) the button
  // would do nothing.
  if (!document.documentElement.requestFullscreen) fullButton.hidden = true;
  muteButton.addEventListener('click', () => { ToggleMute(); muteButton.blur(); });
  fullButton.addEventListener('click', () => { ToggleFullScreen(); fullButton.blur(); });
  window.addEventListener('keydown', OnKeyDown, { capture: true });
  QuafflinInput.Attach(page, { press: PressToStart });
  // A change of the device pixel ratio alone (another screen, the browser's zoom) may come
  // as a resize of the window only.
  let lastEntry = null;
  window.addEventListener('resize', () => SizeCanvas(lastEntry));
  if (window.ResizeObserver) {
    const observer = new ResizeObserver((entries) => {
      lastEntry = entries[entries.length - 1];
      SizeCanvas(lastEntry);
    });
    try {
      observer.observe(screen, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(screen);
    }
  }
  SizeCanvas(null);

  // Called by the web machine.
  page.attach = (module, machine, keyName, keyNameSize) => {
    page.module = module;
    page.machine = machine;
    page.keyName = keyName;
    page.keyNameSize = keyNameSize;
    return Sound.context !== null;
  };
  // The keys the program has taken so far, for the page's tests.
  page.keysTaken = () => (page.machine ? page.module._quafflin_web_keys_taken(page.machine) : 0);
  page.canvasWidth = () => screen.width;
  page.canvasHeight = () => screen.height;
  // The machine enlarges the picture itself (web/page_draw.js puts it on the canvas).
  page.present = (...args) => QuafflinDraw.Present(page, screen, screenContext, ...args);
  // What the game tells the players (web/captions.js); `batch` is shared by the announcements
  // one picture shows.
  page.tell = (json, batch) => QuafflinCaptions.Tell(json, batch);
  page.fatal = (message) => {
    page.fatalMessage = message;
  };
  page.ended = (status) => {
    page.state = 'ended';
    page.exitStatus = status;
    page.machine = 0;
    Sound.Close();
    ScreenLock.Release();
    QuafflinCaptions.Ended();
    const why = page.fatalMessage ? page.fatalMessage + '. ' : '';
    ShowOverlay(why + 'QUAFFLIN has ended.', true);
  };

  page.speakerSchedule = (now, since, hz, changes) => Sound.Schedule(now, since, hz, changes);
  Sound.onRecord = (samples) => { if (page.soundRecord) page.soundRecord.push(samples); };
  // In a hidden page the audio output's ticks end the program's waits, which the browser's
  // throttled timers would end late.
  page.sleepUntil = (ms) => {
    ++page.sleeps;
    page.wakeAtMs = ms;
    Sound.WakeAt(ms);
  };
  Sound.onTick = () => {
    if (!page.wake) return;
    if (performance.now() < page.wakeAtMs - Sound.kEarlyMs) {
      Sound.WakeAt(page.wakeAtMs);  // the audio output's tick, some way off yet
      return;
    }
    // The tick comes a little early; the last of it is waited out here, since a tune's waits
    // must end within the note player's tick of 1.7 ms.
    while (performance.now() < page.wakeAtMs) { /* under 2 ms */ }
    page.wake();
  };

  window.Module = {
    noInitialRun: true,
    // The module index.html has been compiling since the page was read.
    instantiateWasm: (imports, receive) => {
      QuafflinModule.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (e) => window.Module.onAbort(String(e)));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      page.module = window.Module;
      page.state = 'ready';
      page.readyMs = performance.now();
      ShowOverlay('', false);
      overlay.focus();
    },
    onAbort: (what) => {
      page.state = 'ended';
      ShowOverlay('QUAFFLIN stopped: ' + what + '.', true);
    },
  };
  return page;
})();
