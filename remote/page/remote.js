// The phone's side of the remote: the code form, then the touch bar. Each press is one
// message "key NAME"; the program answers "ok" or "drop" (over the rate). A session token
// kept in the phone's storage lets a phone that slept, lost its network or reloaded come
// back by itself without entering the code again.
'use strict';
(() => {
  const kTokenKey = 'quafflin-remote-token';
  const kPlayerKey = 'quafflin-remote-player';
  const $ = (id) => document.getElementById(id);
  let socket = null;
  let joined = false;
  let retryMs = 250;
  let player = Number(localStorage.getItem(kPlayerKey)) || 0;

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
    $('remote').hidden = false;
    ShowPlayer();
  }
  function ShowPlayer() { $('player-number').textContent = 'PLAYER ' + (player || '?'); }
  function Send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) { socket.send(text); return true; }
    return false;
  }

  function Connect() {
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/';
    socket = new WebSocket(url, 'quafflin-remote');
    Status('connecting…');
    socket.onopen = () => {
      retryMs = 250;
      const token = localStorage.getItem(kTokenKey);
      if (token) { Status('joining…'); Send('resume ' + token); } else { Status('connected'); ShowJoin(); }
    };
    socket.onmessage = (event) => {
      const [word, arg, extra] = String(event.data).split(' ');
      if (word === 'welcome') {
        localStorage.setItem(kTokenKey, arg);
        Status('joined');
        ShowRemote();
        if (player && Number(extra) !== player) Send('player ' + player);
      } else if (word === 'expired') {
        localStorage.removeItem(kTokenKey);
        Status('connected');
        ShowJoin();
      } else if (word === 'wrong') {
        ShowJoin('Wrong code: ' + arg + ' tries left');
      } else if (word === 'locked') {
        ShowJoin('Too many wrong codes: wait ' + arg + ' s');
      } else if (word === 'full') {
        ShowJoin('All places are taken');
      } else if (word === 'player') {
        player = Number(arg);
        ShowPlayer();
      }
    };
    socket.onclose = () => {
      socket = null;
      Status(joined ? 'reconnecting…' : 'offline: retrying…');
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
  }
  $('player-down').addEventListener('click', () => ChangePlayer(-1));
  $('player-up').addEventListener('click', () => ChangePlayer(1));

  for (const button of document.querySelectorAll('#bar .key')) {
    // On the press itself, not the release: a key reaches the game at once, and several
    // fingers may press at a time.
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.classList.add('down-now');
      if (Send('key ' + button.dataset.key) && navigator.vibrate) navigator.vibrate(15);
    });
    for (const up of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(up, () => button.classList.remove('down-now'));
    }
  }
  document.addEventListener('contextmenu', (event) => event.preventDefault());
  // A phone back from sleep finds its socket dead only late: reconnect at once.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && (!socket || socket.readyState > WebSocket.OPEN)) {
      retryMs = 250;
      if (!socket) Connect();
    }
  });
  Connect();
})();
