// The page around the program: the start overlay (the browser lets a page make sound only
// after a click or a key), the canvas sized in real pixels, full screen and mute, the key
// presses handed to the program, and the speaker's sound.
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
    // Figures for the page's tests.
    firstFrameMs: 0,
    readyMs: 0,
    startMs: 0,
    exitStatus: null,
    placement: null,
    soundRecord: null,  // an array to collect what the page plays, piece by piece
    soundRate: () => (Sound.context ? Sound.context.sampleRate : 0),
    soundState: () => (Sound.context ? Sound.context.state : 'none'),
  };

  function ShowOverlay(text) {
    overlayText.textContent = text;
    overlay.hidden = false;
  }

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
    Sound.Open();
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
    // A key without an event of its own (a touch key) is a press of its own, never a repeat.
    const event = e || { key, code: 'Touch' + key, shiftKey: shift, ctrlKey: ctrl, altKey: alt, repeat: false };
    const taken = QuafflinInput.Key(event, typed);
    if (taken === 2) Wake();
    return taken !== 0;
  }
  // The page's other ways to press a key (the touch keys) come in here.
  page.pressKey = (key) => PressKey(key, false, false, false);

  function PressToStart() {
    if (page.state === 'ended') location.reload();
    else Start();
  }

  overlay.addEventListener('click', PressToStart);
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
    if (page.muted) module._quafflin_web_mute(machine, 1);
    return Sound.context !== null;
  };
  page.canvasWidth = () => screen.width;
  page.canvasHeight = () => screen.height;
  // The machine enlarges the picture itself (web/page_draw.js puts it on the canvas).
  page.present = (...args) => QuafflinDraw.Present(page, screen, screenContext, ...args);
  page.fatal = (message) => {
    page.fatalMessage = message;
  };
  page.ended = (status) => {
    page.state = 'ended';
    page.exitStatus = status;
    page.machine = 0;
    Sound.Close();
    const why = page.fatalMessage ? page.fatalMessage + '. ' : '';
    ShowOverlay(why + 'QUAFFLIN has ended. Click or press a key to start again.');
  };

  // The speaker's sound through Web Audio. The program's synthesis renders each piece at
  // 48 kHz when the browser asks for it (a script processor runs on the program's thread,
  // which is where the synthesis lives); a context at another rate gets it resampled.
  const kSynthRate = 48000;
  const kPieceFrames = 1024;
  const Sound = {
    context: null,
    node: null,
    resting: false,
    Open() {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      try {
        try {
          this.context = new AudioContext({ sampleRate: kSynthRate, latencyHint: 'interactive' });
        } catch (e) {
          this.context = new AudioContext();
        }
        this.Connect();
        if (this.context.state === 'suspended') this.context.resume().catch(() => {});
      } catch (e) {
        this.context = null;
        this.node = null;
      }
    },
    // A fresh node each time the sound wakes.
    Connect() {
      if (this.node) this.node.disconnect();
      this.node = this.context.createScriptProcessor(kPieceFrames, 0, 1);
      this.node.onaudioprocess = (e) => this.Fill(e.outputBuffer.getChannelData(0));
      this.node.connect(this.context.destination);
    },
    Fill(out) {
      this.FillFromProgram(out);
      if (page.soundRecord) page.soundRecord.push(Float32Array.from(out));
    },
    FillFromProgram(out) {
      const rate = this.context.sampleRate;
      const frames = rate === kSynthRate ? out.length : Math.ceil(out.length * kSynthRate / rate) + 1;
      const at = page.machine ? page.module._quafflin_web_sound(page.machine, frames) : 0;
      if (!at) {
        out.fill(0);
        return;
      }
      const samples = page.module.HEAPF32.subarray(at >> 2, (at >> 2) + frames);
      if (rate === kSynthRate) {
        out.set(samples);
        return;
      }
      for (let i = 0; i < out.length; ++i) {
        const x = i * kSynthRate / rate;
        const j = Math.floor(x);
        const next = j + 1 < frames ? samples[j + 1] : samples[j];
        out[i] = samples[j] + (x - j) * (next - samples[j]);
      }
    },
    // While the speaker rests the node is taken out of the graph, so the browser stops
    // asking the program for silence. The context itself keeps running: Chromium resumes a
    // context suspended for a few seconds without ever calling its script processor again.
    Rest() {
      if (!this.node || this.resting) return;
      this.resting = true;
      this.node.disconnect();
      this.node.onaudioprocess = null;
      this.node = null;
    },
    Wake() {
      if (!this.context || !this.resting) return;
      this.resting = false;
      this.Connect();
    },
    SetMuted(muted) {
      if (page.machine) page.module._quafflin_web_mute(page.machine, muted ? 1 : 0);
    },
    Close() {
      if (this.node) this.node.disconnect();
      if (this.context) this.context.close().catch(() => {});
      this.context = null;
      this.node = null;
    },
  };
  page.soundRest = () => Sound.Rest();
  page.soundWake = () => Sound.Wake();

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
