// Keys handed to the program's type-ahead buffer, named as the browser names them ("ArrowUp",
// "Enter") or as the one character they type: the keyboard's (web/page.js) and the touch
// bar's (web/touch.js), which has no key events of its own.
import { input } from './input.js';
import { page, Wake } from './page_state.js';

const encoder = new TextEncoder();

// Returns whether the program took the key.
export function PressKey(key, shift, ctrl, alt, e = null) {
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
  const taken = input.Key(event, typed);
  if (taken === 2) Wake();
  return taken !== 0;
}

// The touch bar's keys: a press, the repeat of a key held down (kept only while no key
// waits), and its release.
export const PressTouchKey = (key) => PressKey(key, false, false, false);
export const RepeatTouchKey = (key) => PressKey(key, false, false, false,
                                                { key, code: 'Touch' + key, shiftKey: false, ctrlKey: false, altKey: false, repeat: true });
export const ReleaseTouchKey = (key) => input.KeyUp({ key, code: 'Touch' + key });
