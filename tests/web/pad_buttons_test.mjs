// The page's gamepad buttons without a browser: web/input.js in Node.js with a gamepad of the
// standard mapping of the test's own. Each button of the standard mapping, pressed alone, must
// reach the machine as the PadButton bit that machine/gamepad_keys.h gives that button (the
// window's gamepads use the same bits), and the buttons the program has no use for as none.
//   node pad_buttons_test.mjs SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const root = process.argv[2];
if (!root) {
  console.error('usage: pad_buttons_test.mjs SOURCE_DIR');
  process.exit(2);
}
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

// The machine's own table: each PadButton's bit.
const header = fs.readFileSync(path.join(root, 'machine/gamepad_keys.h'), 'utf8');
const bits = new Map();
for (const m of header.matchAll(/\bkPad(\w+) = 1u << (\d+),/g)) bits.set(m[1], 1 << Number(m[2]));
if (bits.size !== 10) Fail(`machine/gamepad_keys.h names ${bits.size} buttons, not the 10 expected`);

// The standard mapping's buttons, by their index in a gamepad's list: what each button is.
const kStandard = [
  'South', 'East', 'West', 'North',   // 0-3: the face buttons
  null, null, null, null,             // 4-7: the shoulder buttons and triggers
  'Back', 'Start',                    // 8, 9
  null, null,                         // 10, 11: the sticks pressed
  'Up', 'Down', 'Left', 'Right',      // 12-15: the D-pad
  null,                               // 16: the maker's button
];

// A pad that the test sets, a window whose frames the test runs one at a time, and a machine
// that records the buttons it is handed.
const buttons = kStandard.map(() => ({ pressed: false, touched: false, value: 0 }));
const pad = { id: 'Test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons };
const listeners = new Map();
let frames = [];
const handed = [];
const browser = {
  setTimeout: () => 0,
  clearTimeout: () => {},
  requestAnimationFrame: (f) => { frames.push(f); return frames.length; },
  navigator: { getGamepads: () => [pad, null, null, null] },
  window: {
    addEventListener: (type, f) => listeners.set(type, f),
    removeEventListener: (type) => listeners.delete(type),
  },
};
// The browser's globals the module uses, in Node's place.
for (const [name, value] of Object.entries(browser)) {
  Object.defineProperty(globalThis, name, { value, writable: true, configurable: true });
}
const { input } = await import(pathToFileURL(path.join(root, 'web/input.js')).href);
const page = {
  state: 'running',
  machine: 1,
  wake: null,
  module: {
    _quafflin_web_pad: (machine, index, held) => { handed.push(held); return 0; },
    _quafflin_web_pad_gone: () => {},
    _quafflin_web_key_up: () => {},
  },
};
input.Attach(page, { press: () => {} });

// Runs the next frame's look at the pads; gives the buttons handed to the machine.
function Look() {
  const due = frames;
  frames = [];
  handed.length = 0;
  for (const f of due) f(0);
  return handed.length ? handed[handed.length - 1] : null;
}

const connected = listeners.get('gamepadconnected');
if (!connected) {
  Fail('the page does not listen for a gamepad');
} else {
  connected();
  if (Look() !== 0) Fail('a pad with nothing held hands the machine buttons');
  kStandard.forEach((name, index) => {
    buttons[index] = { pressed: true, touched: true, value: 1 };
    const got = Look();
    buttons[index] = { pressed: false, touched: false, value: 0 };
    Look();
    const want = name ? bits.get(name) : 0;
    const what = name ? `the standard mapping's ${name} (button ${index})` : `button ${index}`;
    if (got !== want) Fail(`${what} reaches the machine as ${got}, not ${want}`);
    else console.log(`${what}: ${got}`);
  });
}
process.exit(failures ? 1 : 0);
