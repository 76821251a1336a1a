// Four phones of the remote in one headless Chromium, each in a browser context of its own
// (its own storage, as four phones have): they join with the code, take the numbers 1 to 4
// (phone 1 a name too), and phone 1 taps the keys of the plan; every phone records what its
// page shows large and each alert (navigator.vibrate with a pattern). When the plan is done it
// prints "played", waits for the recap that the program sends as it ends, and then checks the
// phones against the simulated run's "tell" lines of the same keys:
//   - each phone shows its own player's turn, guess and drink, in order, and nothing of another
//     player's as its own; it is alerted exactly for those;
//   - each phone's tally equals the drinks counted from the trace;
//   - the wake lock, or its fallback, is held on every joined phone (the last one has no wake
//     lock, and must hold the fallback's video).
// Screenshots: WORK/phone_your_turn.png, phone_your_guess.png, phone_drink.png, phone_recap.png.
//   node remote_phones.mjs CHROMIUM URL CODE WORK PAUSE TRACE KEY...
// A KEY is a touch-bar key name, "hold:NAME:SECONDS" for an arrow held down, "wait:SECONDS",
// or "sync:N": print "ready N" and wait for the file WORK/go-N. The plan starts once WORK/go is
// there.
import fs from 'node:fs';
import { Browser } from '../web/browser.mjs';

const [chromium, url, code, work, pause, tracePath, ...plan] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kPhones = 4;

// Recorded in each page from its start: the large message as it changes, and the alerts.
const kRecorder = `
  window.__shown = []; window.__alerts = [];
  navigator.vibrate = (pattern) => { if (Array.isArray(pattern)) window.__alerts.push(document.getElementById('now').textContent); return true; };
  document.addEventListener('DOMContentLoaded', () => {
    const now = document.getElementById('now');
    new MutationObserver(() => window.__shown.push(now.textContent)).observe(now, { childList: true, characterData: true, subtree: true });
  });`;

async function Until(phone, expression, what, tries = 400) {
  for (let i = 0; i < tries; ++i) {
    if (await phone.Evaluate(`(() => { try { return !!(${expression}); } catch (e) { return false; } })()`)) return;
    await sleep(50);
  }
  throw new Error(`phone ${phone.number} never showed ${what}`);
}

async function Centre(phone, selector) {
  return phone.Evaluate(`(() => {
    const r = document.querySelector('${selector}').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
  })()`);
}

async function TapKey(phone, name) {
  const box = await Centre(phone, `#bar .key[data-key="${name}"]`);
  if (box.w < 48 || box.h < 48) throw new Error(`the ${name} key is ${box.w}x${box.h}, too small for a thumb`);
  await phone.Tap(box.x, box.y);
}

async function HoldKey(phone, name, seconds) {
  const box = await Centre(phone, `#bar .key[data-key="${name}"]`);
  await phone.Touch('touchStart', [{ x: box.x, y: box.y }]);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  await phone.Touch('touchEnd', []);
  return (Date.now() - t0) / 1000;
}

// --- what the trace says each phone must show -------------------------------------------
function Tells() {
  return fs.readFileSync(tracePath, 'utf8').split('\n')
    .map((l) => l.match(/^[0-9.]+ tell (.*)$/)).filter(Boolean).map((m) => JSON.parse(m[1]));
}
// A phone's own large messages, and its alerts, as the rules of the page give them.
function Expected(tells, me, pick) {
  const shown = [];
  let alerts = 0;
  tells.forEach((a, i) => {
    let text = null, alert = false;
    if (a.kind === 'turn' && a.player === me) { text = 'YOUR TURN'; alert = true; }
    if (a.kind === 'guess' && a.guesser === me) { text = a.try === 2 ? 'YOUR GUESS, SECOND TRY' : 'YOUR GUESS'; alert = true; }
    if (a.kind === 'guess' && a.dealer === me) { text = 'YOU DEAL'; alert = a.try !== 2; }
    if (a.kind === 'home' && a.horse === pick) alert = true;
    if (a.kind === 'drink' && !a.everybody && (a.players || []).includes(me)) {
      alert = true;
      if (a.finishes) text = `FINISH THE ${a.beer} BEER`;
      else if (a.beer) text = `DRINK FROM THE ${a.beer} BEER`;
      else text = a.seconds ? `DRINK ${a.seconds} s` : 'DRINK!';
    }
    if (text !== null && shown[shown.length - 1] !== text) shown.push(text);
    // A turn and its drink are one message and alert once.
    const before = tells[i - 1];
    if (alert && !(a.kind === 'drink' && before && before.kind === 'turn' && before.player === me)) alerts++;
  });
  return { shown, alerts };
}
function TallyText(tells, me) {
  let drinks = 0, seconds = 0, tableDrinks = 0, tableSeconds = 0;
  for (const a of tells) {
    if (a.kind !== 'drink') continue;
    const players = a.players || [];
    const count = players.length || (a.everybody ? 1 : 0);
    tableDrinks += count;
    tableSeconds += count * (a.seconds || 0);
    if (players.includes(me) || (a.everybody && players.length === 0)) { drinks++; seconds += a.seconds || 0; }
  }
  const c = (d, s) => d + (d === 1 ? ' drink' : ' drinks') + (s ? ', ' + s + ' s' : '');
  return `YOU: ${c(drinks, seconds)} · TABLE: ${c(tableDrinks, tableSeconds)}`;
}

const browser = await Browser.Launch(chromium, { width: 393, height: 851 });

// A page in a browser context of its own, with the Browser's methods on its own session.
async function NewPhone(n) {
  const { browserContextId } = await browser.Send('Target.createBrowserContext');
  const { targetId } = await browser.Send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await browser.Send('Target.attachToTarget', { targetId, flatten: true });
  const phone = Object.create(browser);
  phone.Send = (method, params, session) => browser.Send(method, params, session);
  phone.session = sessionId;
  phone.targetId = targetId;
  phone.number = n;
  await phone.Send('Page.enable', {}, sessionId);
  await phone.Send('Runtime.enable', {}, sessionId);
  await phone.Emulate({ width: 393, height: 851, scale: 2.75, mobile: true });
  return phone;
}
let status = 0;
const fails = [];
const check = (ok, what) => { if (!ok) fails.push(what); };
try {
  const phones = [];
  for (let n = 1; n <= kPhones; ++n) {
    const phone = await NewPhone(n);
    await phone.BeforeEachPage(kRecorder);
    // The last phone is a browser without the wake lock, as a page on plain http on the LAN
    // is (no secure context): it must fall back to the looping video.
    if (n === kPhones) await phone.BeforeEachPage('delete Navigator.prototype.wakeLock;');
    await phone.Navigate(url);
    await Until(phone, `!document.getElementById('join').hidden`, 'the code form');
    await phone.Evaluate(`(() => { document.getElementById('code').value = '${code}';
      document.getElementById('join').requestSubmit(); return true; })()`);
    await Until(phone, `!document.getElementById('remote').hidden`, 'the touch bar');
    for (let k = 0; k < n; ++k) {
      const plus = await Centre(phone, '#player-up');
      await phone.Tap(plus.x, plus.y);
    }
    await Until(phone, `document.getElementById('player-number').textContent === 'PLAYER ${n}'`, `PLAYER ${n}`);
    phones.push(phone);
  }
  // A name, shown on the phones and the host's card only.
  await phones[0].Evaluate(`(() => { const i = document.getElementById('name'); i.value = 'Ann';
    i.dispatchEvent(new Event('change')); return true; })()`);
  for (const phone of phones) {
    await Until(phone, `['wake-lock', 'video'].includes(document.body.dataset.awake)`, 'the screen kept awake', 100)
      .catch(() => {});
    const awake = await phone.Evaluate('document.body.dataset.awake');
    console.log(`phone ${phone.number} awake: ${awake} (secure context: ${await phone.Evaluate('window.isSecureContext')})`);
    check(phone.number === kPhones ? awake === 'video' : awake === 'wake-lock' || awake === 'video',
      `phone ${phone.number} keeps its screen awake (${awake})`);
  }
  console.log('joined');
  while (!fs.existsSync(`${work}/go`)) await sleep(50);

  // ESC is no larger than an arrow and stands away from ANY KEY, so neither is hit for the other.
  {
    const esc = await Centre(phones[0], '#key-esc');
    const up = await Centre(phones[0], '#key-up');
    const any = await Centre(phones[0], '#key-any');
    check(esc.w * esc.h <= up.w * up.h + 1, `ESC is ${esc.w}x${esc.h}, larger than an arrow's ${up.w}x${up.h}`);
    const gapX = Math.abs(esc.x - any.x) - (esc.w + any.w) / 2;
    const gapY = Math.abs(esc.y - any.y) - (esc.h + any.h) / 2;
    check(Math.max(gapX, gapY) > 40, `ESC stands ${Math.max(gapX, gapY)} px from ANY KEY`);
  }

  // Phone 1 taps the plan; every phone is watched for the screenshots.
  const shots = { your_turn: /^DRINK|^FINISH/, your_guess: /^YOUR GUESS$/, drink: /^DRINK \d+ s$/ };
  const taken = new Set();
  const Watch = async () => {
    for (const phone of phones) {
      const [now, detail, countdown] = await phone.Evaluate(
        `['now', 'detail', 'countdown'].map((id) => document.getElementById(id).textContent)`);
      for (const [name, pattern] of Object.entries(shots)) {
        if (taken.has(name) || !pattern.test(now)) continue;
        if (name === 'your_turn' && detail !== 'YOUR TURN') continue;
        if (name === 'drink' && !/^\d+ s LEFT$/.test(countdown)) continue;
        taken.add(name);
        // After the alert's flash, while the message stays.
        await sleep(1300);
        await phone.Screenshot(`${work}/phone_${name}.png`);
        console.log(`shot phone_${name}.png of phone ${phone.number}: ${now} / ${detail} / ${countdown}`);
      }
    }
  };
  for (const step of plan) {
    if (step.startsWith('hold:')) {
      const [, key, seconds] = step.split(':');
      const held = await HoldKey(phones[0], key, Number(seconds));
      console.log(`held ${key} ${held.toFixed(3)} s`);
      await sleep(200);
      console.log('released');
      await sleep(Number(pause) * 1000);
      continue;
    }
    if (step.startsWith('sync:')) {
      // The test looks at the window: "ready N", then the file WORK/go-N goes on.
      console.log(`ready ${step.slice(5)}`);
      while (!fs.existsSync(`${work}/go-${step.slice(5)}`)) await sleep(50);
      continue;
    }
    if (step.startsWith('horse:')) {
      // Phone 2 picks a horse while the bets are called (two seconds).
      const horse = step.slice(6);
      await Until(phones[1], `!document.getElementById('horses').hidden`, 'the bets call', 400);
      const box = await Centre(phones[1], `.horse[data-horse="${horse}"]`);
      await phones[1].Tap(box.x, box.y);
      await Until(phones[1], `document.querySelector('.horse[data-horse="${horse}"]').classList.contains('picked')`,
        'the horse taken', 100);
      console.log(`phone 2 picked horse ${horse}`);
      continue;
    }
    if (step.startsWith('wait:')) {
      await sleep(Number(step.slice(5)) * 1000);
      continue;
    }
    await TapKey(phones[0], step);
    const end = Date.now() + Number(pause) * 1000;
    while (Date.now() < end) {
      await Watch();
      await sleep(60);
    }
  }
  const tells = Tells();
  check(tells.length > 20, `the trace tells enough (${tells.length})`);
  for (const phone of phones) {
    const want = Expected(tells, phone.number, phone.number === 2 ? 3 : 0);
    const shown = (await phone.Evaluate('window.__shown')).filter((t) => /^(YOUR (TURN|GUESS)|YOU DEAL|DRINK|FINISH)/.test(t));
    const own = shown.filter((t, i) => shown[i - 1] !== t);
    check(JSON.stringify(own) === JSON.stringify(want.shown),
      `phone ${phone.number} shows its own player's part:\n  got  ${JSON.stringify(own)}\n  want ${JSON.stringify(want.shown)}`);
    const alerts = await phone.Evaluate('window.__alerts');
    check(alerts.length === want.alerts, `phone ${phone.number} alerted ${alerts.length} times, not ${want.alerts}: ${JSON.stringify(alerts)}`);
    const tally = await phone.Evaluate(`document.getElementById('tally').textContent`);
    check(tally === TallyText(tells, phone.number), `phone ${phone.number}'s tally "${tally}", not "${TallyText(tells, phone.number)}"`);
    console.log(`phone ${phone.number}: ${own.length} own messages, ${alerts.length} alerts, ${tally}`);
  }
  // The horse phone 2 picked, where the trace has it come home.
  {
    const home = tells.filter((a) => a.kind === 'home' && a.horse === 3);
    const place = home.length ? home[home.length - 1].place : 0;
    const said = await phones[1].Evaluate(`window.__shown`);
    const ordinal = ['', '1ST', '2ND', '3RD', '4TH'][place];
    check(place > 0 && said.includes(`YOUR HORSE CAME ${ordinal}`),
      `phone 2 says where its horse came (${ordinal}): ${JSON.stringify(said.filter((t) => t.startsWith('YOUR HORSE')))}`);
    console.log(`phone 2's horse came ${ordinal}`);
  }
  // The phones take four connections, this address's share: the last phone goes, for a fifth
  // at the code form.
  await browser.Send('Target.closeTarget', { targetId: phones[kPhones - 1].targetId });
  phones.pop();
  // A fifth phone at the code form, guessing: "1 try left" before the last, then the lock-out
  // counting down. (Last: the lock-out holds this machine's address for a minute.)
  {
    const guesser = await NewPhone(kPhones + 1);
    await guesser.Navigate(url);
    await Until(guesser, `!document.getElementById('join').hidden`, 'the code form');
    const wrong = code === '0000' ? '1111' : '0000';
    const message = () => guesser.Evaluate(`document.getElementById('join-message').textContent`);
    const Guess = async (n) => {
      await guesser.Evaluate(`(() => { document.getElementById('join-message').textContent = '';
        document.getElementById('code').value = '${wrong}';
        document.getElementById('join').requestSubmit(); return true; })()`);
      await Until(guesser, `document.getElementById('join-message').textContent !== ''`, `the answer to wrong code ${n}`);
      return message();
    };
    const answers = [];
    for (let n = 1; n <= 5; ++n) answers.push(await Guess(n));
    console.log('wrong codes: ' + answers.join(' / '));
    check(answers[3] === 'Wrong code: 1 try left', `the fourth wrong code says "${answers[3]}"`);
    check(answers[2] === 'Wrong code: 2 tries left', `the third wrong code says "${answers[2]}"`);
    const first = Number((answers[4].match(/wait (\d+) s/) || [])[1]);
    await sleep(2100);
    const later = Number(((await message()).match(/wait (\d+) s/) || [])[1]);
    console.log(`locked out: ${first} s, two seconds later ${later} s`);
    check(first >= 58 && first <= 60 && later >= first - 3 && later <= first - 1, `the lock-out counts down (${first}, ${later})`);
  }
  console.log('played');

  // The program ends: every phone shows the recap.
  for (const phone of phones) {
    await Until(phone, `!document.getElementById('recap').hidden`, 'the recap', 600);
  }
  await phones[0].Screenshot(`${work}/phone_recap.png`);
  console.log('recap ' + (await phones[0].Evaluate(`document.getElementById('recap-table').textContent`)));

  // The program is started again: the phones' session is unknown to it, and they say so.
  console.log('ready restart');
  while (!fs.existsSync(`${work}/go-restart`)) await sleep(50);
  await Until(phones[0], `!document.getElementById('join').hidden`, 'the code form after the restart', 400);
  const restarted = await phones[0].Evaluate(`[document.getElementById('join-message').textContent, document.getElementById('code').value]`);
  console.log(`after the restart: "${restarted[0]}", the code box "${restarted[1]}"`);
  check(restarted[0] === 'The game was started again: enter the new code' && restarted[1] === '',
    `after a restart the phone says "${restarted[0]}" with "${restarted[1]}" in the code box`);

  for (const name of Object.keys(shots)) check(taken.has(name), `a phone showed ${name}`);
  if (fails.length) throw new Error(fails.join('\n'));
  console.log('done');
} catch (e) {
  console.log(`FAIL: ${e.message}`);
  status = 1;
} finally {
  await browser.Close();
}
process.exit(status);
