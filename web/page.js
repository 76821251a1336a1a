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
  const screenContext = screen.getContext('2d', { alpha: false });
  // The page at its own size, then enlarged by whole numbers without smoothing; the last step
  // onto the screen is one linear scale.
  const pageCanvas = document.createElement('canvas');
  const pageContext = pageCanvas.getContext('2d');
  const bigCanvas = document.createElement('canvas');
  const bigContext = bigCanvas.getContext('2d');
  const encoder = new TextEncoder();

  const page = {
    state: 'loading',  // loading, ready, running, ended
    module: null,
    machine: 0,
    keyName: 0,
    keyNameSize: 0,
    wake: null,  // set while the program waits: ends the wait early
    muted: false,
    bigStale: true,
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
  };
  const Sound = QuafflinSound;
  const ScreenLock = QuafflinWakeLock;

  function ShowOverlay(text) {
    overlayText.textContent = text;
    overlay.hidden = false;
  }

  function SizeCanvas(entry) {
    let width, height;
    if (entry && entry.devicePixelContentBoxSize) {
      width = entry.devicePixelContentBoxSize[0].inlineSize;
      height = entry.devicePixelContentBoxSize[0].blockSize;
    } else {
      const ratio = window.devicePixelRatio || 1;
      width = Math.round(screen.clientWidth * ratio);
      height = Math.round(screen.clientHeight * ratio);
    }
    if (width === screen.width && height === screen.height) return;
    screen.width = width;
    screen.height = height;
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, width, height);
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
    const seed = new URLSearchParams(location.search).get('seed');
    page.module.callMain(seed !== null ? ['--seed', seed] : []);
  }

  function OnKeyDown(e) {
    if (page.state === 'ready' || page.state === 'ended') {
      if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(e.key)) return;
      e.preventDefault();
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
    if (e.isComposing || !page.machine) return;
    const chars = Array.from(e.key);
    let name = '';
    let typed = 0;
    if (chars.length === 1) typed = chars[0].codePointAt(0);
    else name = e.key;
    const bytes = encoder.encode(name).subarray(0, page.keyNameSize - 1);
    const heap = page.module.HEAPU8;
    heap.set(bytes, page.keyName);
    heap[page.keyName + bytes.length] = 0;
    if (page.module._quafflin_web_key(page.machine, typed, e.shiftKey, e.ctrlKey, e.altKey)) {
      e.preventDefault();
      Wake();
    }
  }

  overlay.addEventListener('click', () => {
    if (page.state === 'ended') location.reload();
    else Start();
  });
  muteButton.addEventListener('click', () => { ToggleMute(); muteButton.blur(); });
  fullButton.addEventListener('click', () => { ToggleFullScreen(); fullButton.blur(); });
  window.addEventListener('keydown', OnKeyDown, { capture: true });
  if (window.ResizeObserver) {
    const observer = new ResizeObserver((entries) => SizeCanvas(entries[entries.length - 1]));
    try {
      observer.observe(screen, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(screen);
    }
  } else {
    window.addEventListener('resize', () => SizeCanvas(null));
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
  page.canvasWidth = () => screen.width;
  page.canvasHeight = () => screen.height;
  page.present = (module, rgba, width, height, prescaleX, prescaleY, x, y, destWidth, destHeight) => {
    if (rgba) {
      if (pageCanvas.width !== width || pageCanvas.height !== height) {
        pageCanvas.width = width;
        pageCanvas.height = height;
      }
      const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, rgba, width * height * 4);
      pageContext.putImageData(new ImageData(pixels, width, height), 0, 0);
      page.bigStale = true;
    }
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, screen.width, screen.height);
    page.placement = { width, height, x, y, destWidth, destHeight };
    if (width > 0 && destWidth > 0) {
      const bigWidth = width * prescaleX;
      const bigHeight = height * prescaleY;
      if (bigCanvas.width !== bigWidth || bigCanvas.height !== bigHeight) {
        bigCanvas.width = bigWidth;
        bigCanvas.height = bigHeight;
        page.bigStale = true;
      }
      if (page.bigStale) {
        bigContext.imageSmoothingEnabled = false;
        bigContext.drawImage(pageCanvas, 0, 0, bigWidth, bigHeight);
        page.bigStale = false;
      }
      screenContext.imageSmoothingEnabled = true;
      screenContext.imageSmoothingQuality = 'low';
      screenContext.drawImage(bigCanvas, x, y, destWidth, destHeight);
    }
    if (!page.firstFrameMs) page.firstFrameMs = performance.now();
  };
  page.fatal = (message) => {
    page.fatalMessage = message;
  };
  page.ended = (status) => {
    page.state = 'ended';
    page.exitStatus = status;
    page.machine = 0;
    Sound.Close();
    ScreenLock.Release();
    const why = page.fatalMessage ? page.fatalMessage + '. ' : '';
    ShowOverlay(why + 'QUAFFLIN has ended. Click or press a key to start again.');
  };

  page.speakerSchedule = (now, since, hz, changes) => Sound.Schedule(now, since, hz, changes);
  Sound.onRecord = (samples) => { if (page.soundRecord) page.soundRecord.push(samples); };
  // In a hidden page the audio thread's ticks end the program's waits, which the browser's
  // throttled timers would end late.
  page.sleepUntil = (ms) => {
    page.wakeAtMs = ms;
    Sound.WakeAt(ms);
  };
  Sound.onTick = () => {
    if (!page.wake) return;
    if (performance.now() < page.wakeAtMs - Sound.kEarlyMs) {
      Sound.WakeAt(page.wakeAtMs);  // the audio thread's tick, some way off yet
      return;
    }
    // The tick comes a little early; the last of it is waited out here, since a tune's waits
    // must end within the note player's tick of 1.7 ms.
    while (performance.now() < page.wakeAtMs) { /* under 2 ms */ }
    page.wake();
  };

  window.Module = {
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      page.module = window.Module;
      page.state = 'ready';
      page.readyMs = performance.now();
      ShowOverlay('Click or press a key to start');
      overlay.focus();
    },
    onAbort: (what) => {
      page.state = 'ended';
      ShowOverlay('QUAFFLIN stopped: ' + what + '. Click or press a key to start again.');
    },
  };
  return page;
})();
