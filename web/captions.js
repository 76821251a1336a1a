// What the game tells the players, in words beside the picture: the caption strip in the page's
// empty space (under the picture in portrait, in a bar beside it where one is wide enough), the
// same words for a screen reader in live regions (a drink at once, the rest politely), the
// menu's marked item as it moves, and on a phone a drink felt as well as read (a vibration,
// or a flash of the caption where the browser has none). The program hands over each
// announcement, as its JSON object, at the moment the picture showing its message is drawn;
// web/touch.js says where the strip goes. In portrait on a phone, for the first seconds, the
// strip says that turning the phone gives a larger picture, until the phone is turned once.
import { figures } from './figures.js';

const strip = document.getElementById('caption');
const polite = document.getElementById('say');
const urgent = document.getElementById('say-now');
const screen = document.getElementById('screen');

const kNumbers = ['ZERO', 'ONE', 'TWO', 'THREE', 'FOUR', 'FIVE', 'SIX', 'SEVEN', 'EIGHT', 'NINE', 'TEN'];
const kHorses = ['DIAMONDS', 'HEARTS', 'CLUBS', 'SPADES'];
const kPlaces = ['', 'FIRST', 'SECOND', 'THIRD', 'FOURTH'];
// The strip's type: never smaller than this on a phone, and as large as the box allows up to
// the largest.
const kSmallestPx = 20;
const kLargestPx = 40;
const kNoteMs = 8000;
const kTurnedKey = 'quafflin-turned';
const kVibrateMs = [200, 100, 200];

export const captions = {
  lines: [],      // the strip's lines as shown
  said: '',       // the live regions' words, as last set
  urgent: false,  // whether they went to the assertive region
  game: '',       // the game being played, '' at the menu
  box: null,      // where the strip shows, null where there is no room
  note: false,    // the turning note shows
};

function Players(list) {
  const names = list.map(String);
  if (names.length === 1) return 'PLAYER ' + names[0];
  return 'PLAYERS ' + names.slice(0, -1).join(', ') + ' AND ' + names[names.length - 1];
}

// A drink in the words the game prints it with: DRINKING SEVEN spells its seven out and WAR
// its players, the others give digits.
function DrinkWords(a, game) {
  const players = a.players || [];
  const Spelt = (n) => (n < kNumbers.length ? kNumbers[n] : String(n));
  const seconds = a.seconds ? ' FOR ' + (game === 'DRINKING SEVEN' ? Spelt(a.seconds) : a.seconds) + ' SECONDS' : '';
  if (a.everybody) {
    if (!players.length) return 'DRINK!';
    return (seconds ? 'ALL PLAYERS' : 'ALL ' + Spelt(players.length) + ' PLAYERS') + ' DRINK' + seconds + '!';
  }
  const one = players.length === 1;
  const who = game === 'WAR' && one ? 'PLAYER ' + Spelt(players[0]) : Players(players);
  if (a.beer) return who + (a.finishes ? (one ? ' FINISHES THE ' : ' FINISH THE ') : (one ? ' DRINKS FROM THE ' : ' DRINK FROM THE ')) + a.beer + ' BEER!';
  return who + (one ? ' DRINKS' : ' DRINK') + seconds + '!';
}

// The words of one announcement in `game`: the strip's line and whether it is a drink; null
// for one that shows nothing of its own.
function Words(a, game = captions.game) {
  switch (a.kind) {
    case 'turn': return { line: 'YOUR TURN: PLAYER ' + a.player };
    case 'guess': return { line: 'PLAYER ' + a.dealer + ' DEALS. YOUR GUESS: PLAYER ' + a.guesser + (a.try === 2 ? ', SECOND TRY' : '') };
    case 'battle': return { line: 'BATTLE ' + a.number };
    case 'war': return { line: 'WAR!' };
    case 'drink': return { line: DrinkWords(a, game), drink: true };
    case 'minute': return { line: 'MINUTE ' + a.minute + ' OF 60' };
    case 'bets': return a.open ? { line: 'PLACE YOUR BETS NOW!' } : null;
    case 'home': return { line: (kPlaces[a.place] || 'PLACE ' + a.place) + ' HOME: ' + (kHorses[a.horse - 1] ? 'ACE OF ' + kHorses[a.horse - 1] : 'HORSE ' + a.horse) };
    case 'game': return { line: a.game };
    case 'menu': return { line: 'TODAY\'S SPECIALS' };
    case 'marked': return { line: a.text };
    default: return null;
  }
}

// The type as large as the box holds the lines, from the largest down to the smallest.
function Fit() {
  if (!captions.box) return;
  let px = Math.min(kLargestPx, Math.floor(captions.box.height / 2.6));
  px = Math.max(kSmallestPx, px);
  // Nothing in the strip fits at any size: measured, the page would be laid out for nothing.
  if (!strip.firstChild) {
    strip.style.fontSize = px + 'px';
    return;
  }
  for (; ; px -= 2) {
    strip.style.fontSize = px + 'px';
    if (px <= kSmallestPx || (strip.scrollHeight <= strip.clientHeight + 1 && strip.scrollWidth <= strip.clientWidth + 1)) break;
  }
}

function ShowLines(lines, drink) {
  captions.lines = lines;
  strip.replaceChildren(...lines.map((text, i) => {
    const line = document.createElement('div');
    line.className = drink && i === lines.length - 1 ? 'line drink' : 'line';
    line.textContent = text;
    return line;
  }));
  strip.classList.toggle('note', false);
  captions.note = false;
  Fit();
}

// Words for the screen reader: a drink is said at once, the rest when the reader is free.
// The other region is emptied, which a reader does not say.
function Say(text, now) {
  captions.said = text;
  captions.urgent = now;
  (now ? polite : urgent).textContent = '';
  (now ? urgent : polite).textContent = text;
}

// A drink on the phone in the hand: felt where the browser can vibrate, else seen.
function Alert() {
  let felt = false;
  if (document.documentElement.classList.contains('touch') && navigator.vibrate) {
    try {
      felt = navigator.vibrate(kVibrateMs);
    } catch (e) {
      felt = false;
    }
  }
  if (felt) {
    ++figures.vibrations;
    return;
  }
  ++figures.flashes;
  strip.classList.remove('flash');
  void strip.offsetWidth;  // starts the flash again for a second drink in a row
  strip.classList.add('flash');
}

// POWER HOUR's minute counts down to its "DRINK!" on the strip, a second at a time.
let countdown = 0;
function StopCountdown() {
  if (countdown) clearInterval(countdown);
  countdown = 0;
}
function StartCountdown(line, seconds) {
  StopCountdown();
  const end = performance.now() + seconds * 1000;
  const Show = () => {
    const left = Math.max(0, Math.ceil((end - performance.now()) / 1000 - 1e-3));
    ShowLines([line, 'DRINK! IN ' + left + ' s'], false);
    if (left === 0) StopCountdown();
  };
  Show();
  countdown = setInterval(Show, 1000);
}

// Announcements shown by one picture (a turn and its drink) share the strip.
let moment = -1;
let momentLines = [];
let momentDrink = false;

function Tell(json, batch) {
  let a;
  try {
    a = JSON.parse(json);
  } catch (e) {
    return;
  }
  figures.told.push(a);
  if (a.kind === 'game') captions.game = a.game;
  if (a.kind === 'menu' || a.kind === 'left') {
    captions.game = '';
    StopCountdown();
  }
  screen.setAttribute('aria-label', captions.game ? 'QUAFFLIN: ' + captions.game : 'QUAFFLIN\'s screen');
  const words = Words(a);
  if (!words) return;
  if (batch !== moment) {
    moment = batch;
    momentLines = [];
    momentDrink = false;
  }
  momentLines.push(words.line);
  if (words.drink) momentDrink = true;
  if (a.kind === 'minute') {
    StartCountdown(words.line, a.seconds);
  } else {
    StopCountdown();
    ShowLines(momentLines.slice(-2), momentDrink);
  }
  Say(momentLines.join('. '), momentDrink);
  if (words.drink) Alert();
}

// The turning note: in portrait on a phone where landscape gives a larger picture, for the
// first seconds of the program, never again once the phone has been turned.
let turned = false;
try {
  turned = localStorage.getItem(kTurnedKey) === '1';
} catch (e) { /* no storage: the note shows on each visit */ }
let noteUntil = 0;
let noteTimer = 0;
let wantsNote = false;
function ShowNote() {
  const show = wantsNote && !turned && captions.box && performance.now() < noteUntil && captions.lines.length === 0;
  if (show === captions.note) return;
  captions.note = show;
  strip.classList.toggle('note', show);
  strip.textContent = show ? 'Turn the phone for a larger picture' : '';
  if (show) strip.style.fontSize = '';
}

function Started() {
  noteUntil = performance.now() + kNoteMs;
  ShowNote();
  clearTimeout(noteTimer);
  noteTimer = setTimeout(ShowNote, kNoteMs);
}

// Where the strip goes (CSS pixels), or null for nowhere; `layout` is web/touch.js's;
// `turnGain` how much wider the picture would be with the phone turned.
function Place(box, layout, turnGain) {
  captions.box = box;
  if (layout === 'landscape' && !turned) {
    turned = true;
    try {
      localStorage.setItem(kTurnedKey, '1');
    } catch (e) { /* kept for this visit only */ }
  }
  wantsNote = layout === 'portrait' && turnGain >= 1.2;
  strip.hidden = !box;
  if (box) {
    strip.style.left = box.x + 'px';
    strip.style.top = box.y + 'px';
    strip.style.width = box.width + 'px';
    strip.style.height = box.height + 'px';
  }
  ShowNote();
  Fit();
}

// The program has ended: its last words go with it.
function Ended() {
  StopCountdown();
  ShowLines([], false);
  polite.textContent = '';
  urgent.textContent = '';
  captions.said = '';
}

captions.Tell = Tell;
captions.Ended = Ended;
captions.Place = Place;
captions.Started = Started;
captions.Words = Words;
