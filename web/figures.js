// What the page has done, counted as it goes: the moments of its start, what it has drawn and
// how, the keys its touch bar handed over, the drinks felt. Nothing in the page reads these;
// the page's tests and cost scripts do, through web/test_seam.js.
export const figures = {
  readyMs: 0,       // when the program's module was ready
  startMs: 0,       // when the player started it
  firstFrameMs: 0,  // when its first picture was drawn
  clockOriginMs: 0, // where the program's clock counts from
  shownAt: -1,      // the program's clock, in seconds, when it last drew a new picture
  keyWaitKeys: -1,  // the keys it had taken when it last waited for a key alone, its picture drawn
  keyWaitAt: -1,    // and the moment of its clock it began that wait
  exitStatus: null,
  placement: null,  // where the last picture went on the canvas
  presents: 0,      // pictures handed over
  rowsPut: 0,       // rows put on the canvas
  sleeps: 0,        // the program's waits so far
  pressed: [],      // the keys the touch bar has handed over
  told: [],         // every announcement the program handed over
  vibrations: 0,    // drinks felt
  flashes: 0,       // drinks flashed
};

// The program's clock now, in seconds from its start.
export const ClockSeconds = () => (performance.now() - figures.clockOriginMs) / 1000;
