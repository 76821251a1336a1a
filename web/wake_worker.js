// A timer for a hidden page: the browser throttles a hidden page's own timers (to one wake a
// second, and after a while to one a minute), while a worker's keep their time. Each message
// asks for one tick after `ms` milliseconds, replacing the one asked for before; the timer
// counts whole milliseconds, so the rest is rounded up, never to tick early.
let timer = null;
onmessage = (e) => {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    postMessage('tick');
  }, Math.max(0, Math.ceil(e.data)));
};
