// What one part of the viewer tells the parts that react to it. Listeners run in the order they were added.
//   'settled': a jump has settled. 'new-layout': the slots are about to be made again.
//   'drawn' (slot, canvas): a slot shows its new drawing. 'canvas-released' (slot, canvas): the budget let a
//   slot's canvas go. 'text-layer' (layer): a slot's text layer is complete. 'password' (file): a file to
//   open again with the password it now carries.
const listeners = new Map();
export function on(name, listener) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(listener);
}
export function emit(name, ...args) {
  for (const listener of listeners.get(name) ?? []) listener(...args);
}
