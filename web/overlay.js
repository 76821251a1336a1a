// The start and end screen's words over the picture, in the words of the screen: a touch
// screen is tapped. The browser lets a page make sound only after a click or a key, so the
// program starts from here.
import { page } from './page_state.js';

const overlay = document.getElementById('overlay');
const overlayText = document.getElementById('overlay-text');

// `why` comes before the line (the end, an error), `again` once the program has ended.
let overlayWhy = null;
let overlayAgain = false;
let overlayArmed = true;

export function ShowOverlay(why, again) {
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

export function HideOverlay() {
  overlay.hidden = true;
}

export function FocusOverlay() {
  overlay.focus();
}

// The page learns of a touch screen at its first touch at the latest (web/touch.js).
export function TouchShown() {
  page.touchScreen = true;
  if (!overlay.hidden && overlayWhy !== null) ShowOverlay(overlayWhy, overlayAgain);
}

// `press` starts the program (or the page again) on a click that began on the overlay.
export function OnOverlayPress(press) {
  overlay.addEventListener('pointerdown', () => { overlayArmed = true; });
  overlay.addEventListener('click', () => { if (overlayArmed) press(); });
}
