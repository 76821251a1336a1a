// Keeps the screen on while the program runs (a POWER HOUR goes an hour with nobody touching
// the screen). The browser lets a lock go whenever the page is hidden, so it is taken again
// each time the page is shown.
export const lock = {
  wanted: false,
  sentinel: null,
  taking: false,
  taken: 0,    // how many times a lock was granted
  errors: [],  // why the browser refused: it is not asked again
};

async function Take() {
  if (!lock.wanted || lock.taking || lock.Held()) return;
  if (!navigator.wakeLock || document.visibilityState !== 'visible') return;
  lock.taking = true;
  try {
    const sentinel = await navigator.wakeLock.request('screen');
    if (!lock.wanted) {
      sentinel.release().catch(() => {});
      return;
    }
    lock.sentinel = sentinel;
    ++lock.taken;
    sentinel.addEventListener('release', () => {
      if (lock.sentinel === sentinel) lock.sentinel = null;
    });
  } catch (e) {
    lock.errors.push(String(e));
  } finally {
    lock.taking = false;
  }
  // Shown again while the request was under way: the lock may have gone with the hiding.
  if (lock.wanted && !lock.Held() && document.visibilityState === 'visible' && lock.errors.length === 0) Take();
}

lock.Held = () => lock.sentinel !== null && !lock.sentinel.released;
lock.Hold = () => {
  lock.wanted = true;
  Take();
};
lock.Release = () => {
  lock.wanted = false;
  if (lock.sentinel) lock.sentinel.release().catch(() => {});
  lock.sentinel = null;
};
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') Take();
});
