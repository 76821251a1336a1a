// The page on a touch screen, and where everything sits at any size. On a touch screen (the
// primary pointer is coarse, or the first touch comes) a bar of large keys appears: the four
// arrows, Enter, Escape and "any key", and a tap on the picture is a key press too; the keys
// go to the program's type-ahead buffer as the keyboard's do. The picture is never covered:
// in portrait it takes the full width at the top and the bar sits below it; in landscape it
// is as large as fits at 4:3 between the arrows on the left and the other keys on the right.
// Without touch the canvas fills the window, and the page's Sound and Full screen
// buttons show only where the letterbox bars leave room for them (F11, Alt+Enter and Ctrl+F8
// do the same from the keyboard).
import { captions } from './captions.js';
import { figures } from './figures.js';
import { PressTouchKey, ReleaseTouchKey, RepeatTouchKey } from './keys.js';
import { TouchShown } from './overlay.js';

const root = document.documentElement;
const screen = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const controls = document.getElementById('controls');
const overlayBox = overlay.querySelector('.box');

// The frame the page lays itself out in: the dynamic viewport (what the browser's bars leave
// of the screen just now) less the display's notch and rounded corners.
const frame = document.createElement('div');
frame.id = 'frame';
frame.setAttribute('aria-hidden', 'true');
document.body.insertBefore(frame, screen);

// Thumb-sized keys: never smaller than about 7 mm, never larger than about 15 mm.
const kMinKey = 44;
const kMaxKey = 96;
const kGap = 10;
// A column beside the picture holds an arrow cross of three keys.
const kMinColumn = 3 * 48 + 2 * kGap;
// The caption needs room for a few words a line in its smallest type.
const kMinCaptionWidth = 140;
const kMinCaptionHeight = 48;
// A touch that moves further than this is a swipe, not a tap on the picture.
const kTapSlop = 24;

export const touch = {
  shown: false,
  layout: 'window',  // window (no touch keys), portrait or landscape
  picture: null,     // the picture's box in CSS pixels
  viewport: null,    // the viewport's size in CSS pixels when the page was last laid out
};
// The frame and touch.shown the page was last laid out for.
let laidOut = '';

function MakeKey(parent, key, label, className, title) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'key ' + className;
  button.dataset.key = key;
  button.textContent = label;
  button.setAttribute('aria-label', title);
  button.tabIndex = -1;  // the keyboard has its own keys
  parent.appendChild(button);
  return button;
}

const arrows = document.createElement('div');
arrows.id = 'pad-arrows';
arrows.className = 'pad';
MakeKey(arrows, 'ArrowUp', '\u25B2', 'up', 'Up');
MakeKey(arrows, 'ArrowLeft', '\u25C0', 'left', 'Left');
MakeKey(arrows, 'ArrowRight', '\u25B6', 'right', 'Right');
MakeKey(arrows, 'ArrowDown', '\u25BC', 'down', 'Down');
const actions = document.createElement('div');
actions.id = 'pad-actions';
actions.className = 'pad';
MakeKey(actions, 'Enter', 'Enter', 'enter', 'Enter');
MakeKey(actions, 'Escape', 'Esc', 'escape', 'Escape');
MakeKey(actions, ' ', 'Any key', 'any', 'Any key');
for (const pad of [arrows, actions]) {
  pad.hidden = true;
  document.body.insertBefore(pad, overlay);
}

function Press(key) {
  if (PressTouchKey(key)) figures.pressed.push(key);
}

// A held arrow repeats as the keyboard's does: first after 0.4 s, then five times a second.
// The machine keeps a repeat only while no key waits, and drops one not yet taken when the
// key is let go. The last key pressed ends the repeat of the one before, as on a keyboard.
const kFirstRepeatMs = 400;
const kRepeatMs = 200;
let repeating = null;  // { key, pointer, due, timer }

function StopRepeat() {
  if (!repeating) return;
  clearTimeout(repeating.timer);
  ReleaseTouchKey(repeating.key);
  repeating = null;
}

function StartRepeat(key, pointer) {
  const r = { key, pointer, due: performance.now() + kFirstRepeatMs, timer: 0 };
  const Next = () => {
    r.timer = setTimeout(() => {
      RepeatTouchKey(key);
      // After a stall the next comes a whole period later, not at once.
      r.due += kRepeatMs;
      const now = performance.now();
      if (r.due <= now) r.due = now + kRepeatMs;
      Next();
    }, Math.max(0, r.due - performance.now()));
  };
  Next();
  repeating = r;
}

// Each finger presses its own key at once, so that two thumbs can play together.
function OnKeyDown(e) {
  const button = e.target.closest('.key');
  if (!button) return;
  e.preventDefault();
  button.classList.add('held');
  StopRepeat();
  const key = button.dataset.key;
  Press(key);
  if (key.startsWith('Arrow')) StartRepeat(key, e.pointerId);
}
function OnKeyUp(e) {
  const button = e.target.closest('.key');
  if (button) button.classList.remove('held');
  if (repeating && repeating.pointer === e.pointerId) StopRepeat();
}
for (const pad of [arrows, actions]) {
  pad.addEventListener('pointerdown', OnKeyDown);
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) pad.addEventListener(type, OnKeyUp);
}

// A tap on the picture is "any key"; a swipe across it is nothing.
const taps = new Map();
screen.addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'mouse') return;
  taps.set(e.pointerId, { x: e.clientX, y: e.clientY });
});
screen.addEventListener('pointerup', (e) => {
  const start = taps.get(e.pointerId);
  taps.delete(e.pointerId);
  if (!start) return;
  if (Math.hypot(e.clientX - start.x, e.clientY - start.y) <= kTapSlop) Press(' ');
});
screen.addEventListener('pointercancel', (e) => taps.delete(e.pointerId));

// No long-press menu, no text selection, no pinch or double-tap zoom, no swipe back (the
// style sheet says the same with touch-action and overscroll-behavior; browsers that
// ignore those still honour a cancelled event).
document.addEventListener('contextmenu', (e) => e.preventDefault());
document.addEventListener('selectstart', (e) => e.preventDefault());
document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
document.addEventListener('gesturestart', (e) => e.preventDefault());

function Show() {
  if (touch.shown) return;
  touch.shown = true;
  root.classList.add('touch');
  TouchShown();
  arrows.hidden = false;
  actions.hidden = false;
  actions.appendChild(controls);
  Layout();
}

const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
if (coarse) {
  if (coarse.matches) Show();
  else if (coarse.addEventListener) coarse.addEventListener('change', () => { if (coarse.matches) Show(); });
}
window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') Show(); }, { capture: true });
window.addEventListener('touchstart', Show, { capture: true, passive: true });

function Place(element, box) {
  element.style.left = box.x + 'px';
  element.style.top = box.y + 'px';
  element.style.width = box.width + 'px';
  element.style.height = box.height + 'px';
}

// The largest 4:3 box that fits in width x height, centred in it.
function Fit(x, y, width, height) {
  const w = Math.min(width, height * 4 / 3);
  const h = w * 3 / 4;
  return { x: x + (width - w) / 2, y: y + (height - h) / 2, width: w, height: h };
}

function Overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The tallest of the pads' heights with their keys at their size, each placed in a column
// `width` wide: all set before any is measured, so that the page is laid out once for them.
function PadHeight(pads, width) {
  for (const pad of pads) {
    pad.style.width = width + 'px';
    pad.style.height = '';
  }
  return Math.max(...pads.map((pad) => Math.ceil(pad.getBoundingClientRect().height)));
}

// The start and end screen's words sit over the picture, never over the keys, at a size
// that fits there.
function PlaceOverlay(picture) {
  if (!picture) {
    for (const p of ['left', 'top', 'width', 'height', 'fontSize']) overlayBox.style[p] = '';
    return;
  }
  Place(overlayBox, picture);
  overlayBox.style.fontSize = Math.max(8, Math.min(16, picture.height / 16, picture.width / 24)) + 'px';
}

// How much wider the picture would be with the screen turned a quarter.
function TurnGain(width, height, pictureWidth) {
  const column = Math.max(kMinColumn, (height - width * 4 / 3) / 2);
  const turned = Math.min(Math.max(0, height - 2 * column), width * 4 / 3);
  return pictureWidth > 0 ? turned / pictureWidth : 0;
}

function Layout() {
  touch.viewport = { width: window.innerWidth, height: window.innerHeight };
  const f = frame.getBoundingClientRect();
  laidOut = [f.left, f.top, f.width, f.height, touch.shown].join();
  const width = f.width > 0 ? f.width : window.innerWidth;
  const height = f.height > 0 ? f.height : window.innerHeight;
  const originX = f.width > 0 ? f.left : 0;
  const originY = f.height > 0 ? f.top : 0;
  if (!touch.shown) {
    touch.layout = 'window';
    touch.picture = Fit(0, 0, width, height);
    PlaceOverlay(null);
    // Shown at the bottom right where that is in the letterbox bars, side by side or one
    // above the other, else not at all.
    // A pixel's margin for the program's rounding of the picture to whole pixels.
    const picture = { x: touch.picture.x - 1, y: touch.picture.y - 1,
                      width: touch.picture.width + 2, height: touch.picture.height + 2 };
    // The caption in the wider bar of a wide window (the left one: the buttons sit at the
    // right), in the upper bar of a tall one.
    const side = Math.floor(picture.x);
    const top = Math.floor(picture.y);
    let caption = null;
    if (side >= kMinCaptionWidth) caption = { x: 0, y: 0, width: side, height };
    else if (top >= kMinCaptionHeight) caption = { x: 0, y: 0, width, height: top };
    captions.Place(caption, 'window', 0);
    controls.classList.remove('no-room');
    for (const stacked of [false, true]) {
      controls.classList.toggle('stacked', stacked);
      const r = controls.getBoundingClientRect();
      if (!Overlaps({ x: r.left, y: r.top, width: r.width, height: r.height }, picture)) return;
    }
    controls.classList.add('no-room');
    return;
  }
  let picture, left, right, key, caption = null;
  const portraitBar = height - width * 3 / 4;
  if (portraitBar >= 3 * kMinKey + 4 * kGap) {
    touch.layout = 'portrait';
    picture = { x: 0, y: 0, width, height: Math.floor(width * 3 / 4) };
    const barHeight = height - picture.height;
    key = Math.min(kMaxKey, (barHeight - 4 * kGap) / 3.8, (width / 2 - 4 * kGap) / 3);
    root.style.setProperty('--key', Math.max(32, Math.floor(key)) + 'px');
    // The keys at the bottom, in thumbs' reach; the caption in the space between them and
    // the picture.
    const keys = Math.min(barHeight, PadHeight([arrows, actions], width / 2));
    const free = Math.floor(barHeight - keys);
    if (free >= kMinCaptionHeight) caption = { x: 0, y: picture.height, width, height: free };
    const top = picture.height + (caption ? free : 0);
    left = { x: 0, y: top, width: width / 2, height: height - top };
    right = { x: width / 2, y: top, width: width / 2, height: height - top };
  } else {
    touch.layout = 'landscape';
    const column = Math.max(kMinColumn, (width - height * 4 / 3) / 2);
    picture = Fit(column, 0, Math.max(0, width - 2 * column), height);
    picture.x = Math.floor(picture.x);
    picture.y = Math.floor(picture.y);
    picture.width = Math.floor(picture.width);
    picture.height = Math.floor(picture.height);
    left = { x: 0, y: 0, width: picture.x, height };
    right = { x: picture.x + picture.width, y: 0, width: width - picture.x - picture.width, height };
    key = Math.min(kMaxKey, (left.width - 4 * kGap) / 3, (height - 6 * kGap) / 5.5);
    root.style.setProperty('--key', Math.max(32, Math.floor(key)) + 'px');
    // The caption above the arrows where the bar is wide enough, the arrows below it.
    const keys = Math.min(height, PadHeight([arrows], left.width));
    const free = Math.floor(height - keys);
    if (left.width >= kMinCaptionWidth && free >= kMinCaptionHeight) {
      caption = { x: 0, y: 0, width: left.width, height: free };
      left = { x: 0, y: free, width: left.width, height: height - free };
    }
  }
  for (const box of [picture, left, right, caption]) {
    if (!box) continue;
    box.x += originX;
    box.y += originY;
  }
  touch.picture = picture;
  root.classList.toggle('portrait', touch.layout === 'portrait');
  root.classList.toggle('landscape', touch.layout === 'landscape');
  Place(screen, picture);
  Place(arrows, left);
  Place(actions, right);
  PlaceOverlay(picture);
  captions.Place(caption, touch.layout, touch.layout === 'portrait' ? TurnGain(width, height, picture.width) : 0);
}

window.addEventListener('resize', Layout);
// The observer's first word, as the page is first laid out, is of the frame laid out for.
if (window.ResizeObserver) {
  new ResizeObserver(() => {
    const f = frame.getBoundingClientRect();
    if ([f.left, f.top, f.width, f.height, touch.shown].join() !== laidOut) Layout();
  }).observe(frame);
}
if (window.visualViewport) window.visualViewport.addEventListener('resize', Layout);
document.addEventListener('fullscreenchange', Layout);
// A touch screen known already has been laid out for.
if (!touch.shown) Layout();
