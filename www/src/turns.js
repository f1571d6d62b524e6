// Waiting: for the event loop's next turn, a frame, a pause, or a call into an object the page did not make.
// A call into an object the page did not make, as a promise: one that throws, or gives no promise,
// still settles, so the page's own start-up goes on.
export const promised = (call) => new Promise((resolve) => resolve(call()));
// Resolves in the turn after the next frame; a hidden page gets no frames, so after 100 ms at the latest.
export const nextFrame = () =>
  new Promise((resolve) => {
    requestAnimationFrame(() => nextTurn().then(resolve));
    setTimeout(resolve, 100);
  });
export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Work done in slices (a search, reading the texts for a copy) gives the event loop a turn after a slice
// this long, in milliseconds.
export const FIND_SLICE_MS = 10;

const loop = new MessageChannel(); // a turn of the event loop without a timer's minimum delay
const loopTurns = [];
loop.port1.onmessage = () => loopTurns.shift()();
export const nextTurn = () =>
  new Promise((resolve) => {
    loopTurns.push(resolve);
    loop.port2.postMessage(null);
  });
