// The phone's side of the remote: the code form, then the touch bar and its player's game.
// Each press is one message "key NAME" (an arrow held down is "hold NAME" until "release
// NAME", and repeats in the program as a held key does); the program answers "ok" or "drop"
// (over the rate). A session token kept in the phone's storage lets a phone that slept, lost
// its network or reloaded come back by itself without entering the code again.
//
// What the game tells comes as "tell {...}" (the announcement's JSON object), the drinks
// counted as "tally {...}", and the party's "recap {...}" when the program ends. The phone
// shows its own player's part large and alerts it (remote_alerts.js); a phone
// without a number shows everyone's, without alerts.
'use strict';
(() => {
  const kTokenKey = 'quafflin-remote-token';
  const kPlayerKey = 'quafflin-remote-player';
  const kNameKey = 'quafflin-remote-name';
  const kSuits = ['DIAMONDS', 'HEARTS', 'CLUBS', 'SPADES'];
  const $ = (id) => document.getElementById(id);
  let socket = null;
  let joined = false;
  let hadToken = Boolean(localStorage.getItem(kTokenKey));
  let retryMs = 250;
  let player = Number(localStorage.getItem(kPlayerKey)) || 0;
  let name = localStorage.getItem(kNameKey) || '';
  let tally = null;
  let horsePick = 0;
  let horsesHome = [];
  let countdown = null;  // {until: ms, text: s => string, done: string}
  let lockedUntil = 0;

  function Status(text) { $('status').textContent = text; }
  function ShowJoin(message) {
    joined = false;
    $('remote').hidden = true;
    $('join').hidden = false;
    $('join-message').textContent = message || '';
  }
  function ShowRemote() {
    joined = true;
    $('join').hidden = true;
    $('recap').hidden = true;
    $('remote').hidden = false;
    ShowPlayer();
  }
  function ShowPlayer() {
    $('player-number').textContent = 'PLAYER ' + (player || '?');
    if (document.activeElement !== $('name')) $('name').value = name;
    ShowTally();
  }
  function Send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) { socket.send(text); return true; }
    return false;
  }

  // --- the game's messages ----------------------------------------------------------------
  function Who(n) { return 'PLAYER ' + n; }
  function Players(list) {
    if (list.length === 1) return Who(list[0]);
    return 'PLAYERS ' + list.slice(0, -1).join(', ') + ' AND ' + list[list.length - 1];
  }
  function Ordinal(n) { return n + (['TH', 'ST', 'ND', 'RD'][n] || 'TH'); }
  function Show(big, detail, mine) {
    $('now').textContent = big;
    $('now').classList.toggle('mine', Boolean(mine));
    $('detail').textContent = detail || '';
  }
  function Countdown(seconds, text, done) {
    countdown = seconds > 0 ? { until: performance.now() + seconds * 1000, text, done } : null;
    Tick();
  }
  function Tick() {
    if (!countdown) { $('countdown').textContent = ''; return; }
    const left = Math.ceil((countdown.until - performance.now()) / 1000);
    if (left <= 0) {
      $('countdown').textContent = countdown.done;
      countdown = null;
      return;
    }
    $('countdown').textContent = countdown.text(left);
  }
  setInterval(() => {
    Tick();
    if (lockedUntil) ShowLocked();
  }, 200);

  function ShowHorses() {
    const home = horsesHome.map((h) => Ordinal(h.place) + ' ' + h.horse + ' ' + kSuits[h.horse - 1]).join(' · ');
    let mine = '';
    if (horsePick) {
      const got = horsesHome.find((h) => h.horse === horsePick);
      mine = got ? 'YOUR HORSE CAME ' + Ordinal(got.place) : 'YOUR HORSE: ' + horsePick + ' ' + kSuits[horsePick - 1];
    }
    Show(mine || 'HORSES HOME', home, Boolean(mine));
  }

  let previous = {};  // the announcement before this one
  function OnTell(a) {
    const mine = (n) => player !== 0 && n === player;
    // A turn and its drink are one message (THIRTEEN BEERS, LINKS ...): one alert for both.
    const turnJustAlerted = previous.kind === 'turn' && mine(previous.player);
    previous = a;
    switch (a.kind) {
      case 'menu':
        $('game-name').textContent = '';
        Show('AT THE MENU', '');
        Countdown(0);
        break;
      case 'game':
        $('game-name').textContent = a.game;
        horsePick = 0;
        horsesHome = [];
        Show('', '');
        Countdown(0);
        break;
      case 'left':
        $('horses').hidden = true;
        break;
      case 'turn':
        if (mine(a.player)) { Show('YOUR TURN', '', true); Phone.Alert(); } else { Show(Who(a.player) + "'S TURN", ''); }
        Countdown(0);
        break;
      case 'guess':
        Countdown(0);
        if (mine(a.guesser)) {
          Show(a.try === 2 ? 'YOUR GUESS, SECOND TRY' : 'YOUR GUESS', Who(a.dealer) + ' DEALS', true);
          Phone.Alert();
        } else if (mine(a.dealer)) {
          Show('YOU DEAL', Who(a.guesser) + (a.try === 2 ? ' GUESSES AGAIN' : ' GUESSES'), true);
          if (a.try !== 2) Phone.Alert();
        } else {
          Show(Who(a.guesser) + (a.try === 2 ? ' GUESSES AGAIN' : ' GUESSES'), Who(a.dealer) + ' DEALS');
        }
        break;
      case 'battle':
        $('detail').textContent = 'BATTLE ' + a.number;
        break;
      case 'war':
        Show('WAR!', '');
        break;
      case 'drink': {
        const list = a.players || [];
        const forMe = player !== 0 && (list.includes(player) || (a.everybody && list.length === 0));
        const s = a.seconds || 0;
        let big;
        if (a.everybody) big = 'EVERYBODY DRINKS';
        else if (forMe && a.finishes) big = 'FINISH THE ' + a.beer + ' BEER';
        else if (forMe && a.beer) big = 'DRINK FROM THE ' + a.beer + ' BEER';
        else if (forMe) big = s ? 'DRINK ' + s + ' s' : 'DRINK!';
        else if (a.finishes) big = Who(list[0]) + ' FINISHES THE ' + a.beer + ' BEER';
        else if (a.beer) big = Who(list[0]) + ' DRINKS FROM THE ' + a.beer + ' BEER';
        else big = Players(list) + (list.length > 1 ? ' DRINK' : ' DRINKS') + (s ? ' ' + s + ' s' : '');
        const turn = $('now').textContent === 'YOUR TURN' ? 'YOUR TURN' : '';
        Show(big, a.everybody && list.length ? Players(list) : turn, forMe);
        if (s) Countdown(s, (left) => left + ' s LEFT', 'DONE');
        if (forMe && !turnJustAlerted) Phone.Alert();
        break;
      }
      case 'minute':
        Show('MINUTE ' + a.minute + ' OF 60', '');
        Countdown(a.seconds, (left) => 'DRINK! IN ' + left + ' s', 'DRINK!');
        break;
      case 'bets':
        $('horses').hidden = !a.open;
        if (a.open) {
          horsePick = 0;
          horsesHome = [];
          Show('PLACE YOUR BETS NOW!', player ? 'PICK A HORSE' : '');
          for (const b of document.querySelectorAll('.horse')) b.classList.remove('picked');
        } else if (horsePick) {
          ShowHorses();
        }
        break;
      case 'home':
        horsesHome.push({ horse: a.horse, place: a.place });
        ShowHorses();
        if (horsePick === a.horse) Phone.Alert();
        break;
    }
  }

  function Count(c) {
    const s = c.seconds ? ', ' + c.seconds + ' s' : '';
    return c.drinks + (c.drinks === 1 ? ' drink' : ' drinks') + s;
  }
  function TableCount(t) {
    const sum = { drinks: t.everybody.drinks, seconds: t.everybody.seconds };
    for (const c of Object.values(t.players)) { sum.drinks += c.drinks; sum.seconds += c.seconds; }
    return sum;
  }
  function OwnCount(t, n) {
    const own = t.players[String(n)] || { drinks: 0, seconds: 0 };
    return { drinks: own.drinks + t.everybody.drinks, seconds: own.seconds + t.everybody.seconds };
  }
  function ShowTally() {
    if (!tally) { $('tally').textContent = ''; return; }
    const table = 'TABLE: ' + Count(TableCount(tally));
    $('tally').textContent = player ? 'YOU: ' + Count(OwnCount(tally, player)) + ' · ' + table : table;
  }

  function ShowRecap(r) {
    const rows = [];
    const numbers = new Set(Object.keys(r.players).map(Number));
    for (const n of Object.keys(r.names || {})) numbers.add(Number(n));
    if (player) numbers.add(player);
    const table = $('recap-table');
    table.replaceChildren();
    for (const n of [...numbers].sort((a, b) => a - b)) {
      const tr = document.createElement('tr');
      if (n === player) tr.className = 'mine';
      const who = document.createElement('td');
      who.textContent = Who(n) + (r.names && r.names[n] ? ' ' + r.names[n] : '');
      const what = document.createElement('td');
      what.textContent = Count(OwnCount(r, n));
      tr.append(who, what);
      rows.push(tr);
    }
    const total = document.createElement('tr');
    total.className = 'total';
    for (const text of ['TABLE', Count(TableCount(r))]) {
      const td = document.createElement('td');
      td.textContent = text;
      total.append(td);
    }
    table.append(...rows, total);
    const race = Object.entries(r.race || {}).map(([n, p]) =>
      Who(n) + ' BET ON ' + p.horse + ' ' + kSuits[p.horse - 1] + (p.place ? ': ' + Ordinal(p.place) : ''));
    $('recap-race').textContent = race.join(' · ');
    $('remote').hidden = true;
    $('join').hidden = true;
    $('recap').hidden = false;
  }

  function ShowLocked() {
    const left = Math.ceil((lockedUntil - performance.now()) / 1000);
    if (left <= 0) {
      lockedUntil = 0;
      ShowJoin('You can try again');
      return;
    }
    ShowJoin('Too many wrong codes: wait ' + left + ' s');
  }

  document.addEventListener('pointerdown', () => {
    Phone.OpenAudio();
    if (joined) Phone.KeepAwakeAfterTap();
  }, true);

  // --- the connection ---------------------------------------------------------------------
  function Connect() {
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/';
    socket = new WebSocket(url, 'quafflin-remote');
    Status('connecting…');
    socket.onopen = () => {
      retryMs = 250;
      const token = localStorage.getItem(kTokenKey);
      if (token) { Status('joining…'); Send('resume ' + token); } else { Status('connected'); if ($('recap').hidden) ShowJoin(); }
    };
    socket.onmessage = (event) => {
      const text = String(event.data);
      const space = text.indexOf(' ');
      const word = space < 0 ? text : text.slice(0, space);
      const rest = space < 0 ? '' : text.slice(space + 1);
      const [arg, extra] = rest.split(' ');
      if (word === 'welcome') {
        localStorage.setItem(kTokenKey, arg);
        hadToken = true;
        Status('joined');
        ShowRemote();
        if (player && Number(extra) !== player) Send('player ' + player);
        if (player && name) Send('name ' + name);
        Phone.KeepAwake();
      } else if (word === 'expired') {
        localStorage.removeItem(kTokenKey);
        Status('connected');
        $('code').value = '';
        // A token the program no longer knows: it was started again, with a new code.
        ShowJoin(hadToken ? 'The game was started again: enter the new code' : '');
        hadToken = false;
      } else if (word === 'wrong') {
        ShowJoin('Wrong code: ' + arg + (arg === '1' ? ' try left' : ' tries left'));
      } else if (word === 'locked') {
        lockedUntil = performance.now() + Number(arg) * 1000;
        ShowLocked();
      } else if (word === 'busy') {
        ShowJoin('Someone is guessing the code: wait ' + arg + ' s');
      } else if (word === 'full') {
        ShowJoin('All places are taken');
      } else if (word === 'player') {
        player = Number(arg);
        ShowPlayer();
      } else if (word === 'horse') {
        horsePick = Number(arg);
        for (const b of document.querySelectorAll('.horse')) b.classList.toggle('picked', Number(b.dataset.horse) === horsePick);
        if (horsePick) $('detail').textContent = 'YOUR HORSE: ' + horsePick + ' ' + kSuits[horsePick - 1];
      } else if (word === 'tell' || word === 'tally' || word === 'recap') {
        let message = null;
        try { message = JSON.parse(rest); } catch (e) { return; }
        if (word === 'tell') OnTell(message);
        if (word === 'tally') { tally = message; ShowTally(); }
        if (word === 'recap') { tally = message; ShowRecap(message); }
      }
    };
    socket.onclose = () => {
      socket = null;
      ReleaseAll();
      // After the recap the page stays as it is, and finds a program started again by itself.
      if (!$('recap').hidden) Status('the program has ended');
      else Status(joined ? 'reconnecting…' : 'offline: retrying…');
      setTimeout(Connect, retryMs);
      retryMs = Math.min(retryMs * 2, 4000);
    };
  }

  $('join').addEventListener('submit', (event) => {
    event.preventDefault();
    const code = $('code').value.trim();
    if (!/^[0-9]{4}$/.test(code)) { ShowJoin('The code has four digits'); return; }
    if (!Send('join ' + code)) ShowJoin('Not connected yet: try again');
  });
  function ChangePlayer(step) {
    const from = player || (step > 0 ? 0 : 1);
    player = (((from - 1 + step) % 16) + 16) % 16 + 1;
    localStorage.setItem(kPlayerKey, String(player));
    ShowPlayer();
    Send('player ' + player);
    if (name) Send('name ' + name);
  }
  $('player-down').addEventListener('click', () => ChangePlayer(-1));
  $('player-up').addEventListener('click', () => ChangePlayer(1));
  // The program takes a name of 1 to 16 characters, single spaces between words, no controls.
  function CleanName(text) {
    const words = text.replace(/[\u0000-\u001f\u007f-\u009f]/g, '').split(' ').filter((w) => w);
    return [...words.join(' ')].slice(0, 16).join('').trim();
  }
  $('name').addEventListener('change', () => {
    name = CleanName($('name').value);
    $('name').value = name;
    localStorage.setItem(kNameKey, name);
    if (name && player) Send('name ' + name);
  });
  for (const button of document.querySelectorAll('.horse')) {
    button.addEventListener('click', () => Send('horse ' + button.dataset.horse));
  }

  // An arrow held down repeats in the program as the keyboard's does; the other keys are one
  // press each.
  const held = new Map();  // pointerId -> the arrow it holds
  function ReleaseAll() {
    for (const [id, key] of held) { Send('release ' + key); held.delete(id); }
    for (const b of document.querySelectorAll('#bar .key')) b.classList.remove('down-now');
  }
  for (const button of document.querySelectorAll('#bar .key')) {
    const arrow = button.classList.contains('arrow');
    // On the press itself, not the release: a key reaches the game at once, and several
    // fingers may press at a time.
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.classList.add('down-now');
      let sent;
      if (arrow) {
        if (button.setPointerCapture) {
          try { button.setPointerCapture(event.pointerId); } catch (e) { /* the pointer is gone */ }
        }
        held.set(event.pointerId, button.dataset.key);
        sent = Send('hold ' + button.dataset.key);
      } else {
        sent = Send('key ' + button.dataset.key);
      }
      if (sent && navigator.vibrate) navigator.vibrate(15);
    });
    for (const up of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(up, (event) => {
        button.classList.remove('down-now');
        const key = held.get(event.pointerId);
        if (key === undefined) return;
        held.delete(event.pointerId);
        Send('release ' + key);
      });
    }
  }
  document.addEventListener('contextmenu', (event) => event.preventDefault());
  // The server lets go of a connection silent at the code form; this keeps the place of a
  // phone whose player is still finding the code.
  setInterval(() => { if (!joined) Send('waiting code'); }, 8000);
  // A phone back from sleep finds its socket dead only late: reconnect at once. Its wake lock
  // went when the page was hidden: take it again.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') { ReleaseAll(); return; }
    if (joined) Phone.KeepAwake();
    if (!socket || socket.readyState > WebSocket.OPEN) {
      retryMs = 250;
      if (!socket) Connect();
    }
  });
  Connect();
})();
