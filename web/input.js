// The page's keys on their way to the program, besides the keyboard presses page.js hands over:
// which presses are the browser's automatic repeats of a held key (KeyboardEvent.repeat) and
// when a key is let go, so that the program's machine can keep a held key's repeats only while
// no key waits; and gamepads through the Gamepad API, read once a frame while one is there
// (nothing runs while none is).
//
// A page that listens for gamepads has the browser read every gamepad device sixty times a
// second, pad or no pad (in Chromium about 3 % of a core, more than the whole page costs at
// rest). So the page listens all the time only while it waits to be started and while a pad
// is in use; otherwise it listens one second in five, which finds a pad a player presses
// within a few seconds (a browser shows a page a pad only once a button is pressed on it).
// The standard mapping's buttons, as the machine's PadButton bits.
const kButtons = [
  [0, 1 << 0],   // south: Enter
  [1, 1 << 1],   // east: Escape
  [2, 1 << 2],   // west: a space
  [3, 1 << 3],   // north: a space
  [8, 1 << 4],   // back: Escape
  [9, 1 << 5],   // start: Enter
  [12, 1 << 6],  // D-pad up
  [13, 1 << 7],  // D-pad down
  [14, 1 << 8],  // D-pad left
  [15, 1 << 9],  // D-pad right
];

let page = null;
let hooks = null;
// Each key the keyboard has pressed, by its place on the keyboard, has a number of its own,
// so the machine can tell which key is let go.
const keyNumbers = new Map();
// The pads seen at the last look: index to the buttons they held, and those held since the
// program started (a button that started the page does not reach the program).
let pads = new Map();
let polling = false;
const kLookMs = 1000;  // listening for a new pad this long
const kRestMs = 4000;  // then not, for this long, while no pad is in use
let listening = false;

function KeyNumber(e) {
  const code = e.code || e.key;
  if (!keyNumbers.has(code)) keyNumbers.set(code, keyNumbers.size + 1);
  return keyNumbers.get(code);
}

function Wake() {
  if (page.wake) page.wake();
}

// A key press for the program: 0 when it is none of the program's keys, 1 when it is, 2 when
// it waits for the program as well.
function Key(e, typed) {
  return page.module._quafflin_web_key(page.machine, typed, e.shiftKey, e.ctrlKey, e.altKey,
                                       e.repeat ? 1 : 0, KeyNumber(e));
}

function OnKeyUp(e) {
  if (page && page.machine) page.module._quafflin_web_key_up(page.machine, KeyNumber(e));
}

function ButtonsOf(pad) {
  let bits = 0;
  for (const [index, bit] of kButtons) {
    const b = pad.buttons[index];
    if (b && (b.pressed || b.value > 0.5)) bits |= bit;
  }
  return bits;
}

function Axis(pad, i) {
  const v = pad.axes[i];
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

function Poll() {
  polling = false;
  const list = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
  const seen = new Map();
  const running = page.state === 'running' && page.machine;
  for (const pad of list) {
    // Only the standard mapping says which button is which.
    if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
    const buttons = ButtonsOf(pad);
    const before = pads.get(pad.index) || { buttons: 0, ignored: buttons };
    const now = { buttons, ignored: before.ignored & buttons };
    seen.set(pad.index, now);
    if (!running) {
      // Any button newly pressed starts the page, as a key does; held on, it is not the
      // program's first key.
      if (buttons & ~before.buttons) hooks.press();
      now.ignored = buttons;
      continue;
    }
    if (page.module._quafflin_web_pad(page.machine, pad.index, buttons & ~now.ignored, Axis(pad, 0), Axis(pad, 1))) Wake();
  }
  for (const index of pads.keys()) {
    if (!seen.has(index) && running) page.module._quafflin_web_pad_gone(page.machine, index);
  }
  pads = seen;
  if (seen.size > 0) Watch();
}

// Reads the pads at the next frame, and every frame after while one is there.
function Watch() {
  if (polling) return;
  polling = true;
  requestAnimationFrame(Poll);
}

function Listen(on) {
  if (on === listening) return;
  listening = on;
  if (on) {
    window.addEventListener('gamepadconnected', Watch);
    window.addEventListener('gamepaddisconnected', Watch);
  } else {
    window.removeEventListener('gamepadconnected', Watch);
    window.removeEventListener('gamepaddisconnected', Watch);
  }
}

// Listens without a break while the page waits for its start or a pad is there, and in
// turns otherwise.
function Turn() {
  const always = page.state !== 'running' || pads.size > 0;
  Listen(always || !listening);
  setTimeout(Turn, always || listening ? kLookMs : kRestMs);
}

export const input = {
  // page: the page's state (module, machine, state, wake); hooks.press() starts the page.
  Attach(thePage, theHooks) {
    page = thePage;
    hooks = theHooks;
    window.addEventListener('keyup', OnKeyUp, { capture: true });
    Turn();
  },
  Key,
  // A key let go: `e` names it as a key event does (code, or key).
  KeyUp: OnKeyUp,
  // Whether the pads are being read, and listened for.
  Polling: () => polling,
  Listening: () => listening,
};
