// What the page's parts share of the running program: its module and machine once they are
// there, the page's own state, and the way to end the program's present wait early. The
// program's web machine calls the page through this same object (Module.page).
export const page = {
  state: 'loading',  // loading, ready, running, ended
  module: null,
  machine: 0,
  keyName: 0,
  keyNameSize: 0,
  wake: null,  // set by the machine while the program waits: ends the wait early
  muted: false,
  touchScreen: false,
};

// Ends the program's present wait, if it waits: something it should see has come.
export function Wake() {
  if (page.wake) page.wake();
}
