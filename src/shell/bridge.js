// The host bridge: placed in the top frame before the page's own scripts run.
// Calls travel as POST requests to the ipc scheme; answers come back as response bodies, never as script.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "hostBridge")) return;

  // Taken now, so a page script that replaces them cannot change how calls travel.
  const send = window.fetch.bind(window);
  const encode = encodeURIComponent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const base = "ipc://localhost/";

  // Large byte answers come as a descriptor; their slices are fetched a few at a time and joined.
  const SLICES = "application/vnd.ovelo.slices+json";
  const IN_FLIGHT = 4;
  async function gather(descriptor) {
    const { id, size, slice } = descriptor;
    const whole = new Uint8Array(size);
    const count = Math.ceil(size / slice);
    let next = 0;
    async function fetchSlices() {
      while (next < count) {
        const index = next++;
        const response = await send(base + "slice/" + encode(id) + "/" + index);
        if (!response.ok) throw String(parse(await response.text()));
        const part = new Uint8Array(await response.arrayBuffer());
        const expected = Math.min(slice, size - index * slice);
        if (part.length !== expected) throw "slice " + index + " has " + part.length + " bytes, not " + expected;
        whole.set(part, index * slice);
      }
    }
    const workers = [];
    for (let i = 0; i < Math.min(IN_FLIGHT, count); i++) workers.push(fetchSlices());
    await Promise.all(workers);
    return whole.buffer;
  }

  async function invoke(cmd, args) {
    let response;
    try {
      response = await send(base + encode(String(cmd)), {
        method: "POST",
        body: stringify(args === undefined ? {} : args),
      });
    } catch (err) {
      throw String((err && err.message) || err);
    }
    const type = response.headers.get("Content-Type") || "";
    if (response.ok) {
      if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
      if (type.startsWith(SLICES)) {
        try {
          return await gather(parse(await response.text()));
        } catch (err) {
          throw typeof err === "string" ? err : String((err && err.message) || err);
        }
      }
      return parse(await response.text());
    }
    const text = await response.text();
    let message;
    try {
      message = parse(text);
    } catch {
      message = text;
    }
    throw typeof message === "string" ? message : stringify(message);
  }

  // Handlers of host events. The host emits only "drop-files" (the paths of files dropped on the window).
  const handlers = new Map();
  function listen(event, handler) {
    const name = String(event);
    if (!handlers.has(name)) handlers.set(name, new Set());
    const entry = { handler };
    handlers.get(name).add(entry);
    return Promise.resolve(() => {
      const set = handlers.get(name);
      if (set) set.delete(entry);
    });
  }

  // The host's entry for its events: payload is JSON text, parsed here with the parser taken at start.
  // Each handler gets {event, payload}; one that throws does not keep the others from running.
  function emit(event, payload) {
    const name = String(event);
    const value = parse(String(payload));
    for (const { handler } of [...(handlers.get(name) || [])]) {
      try {
        handler({ event: name, payload: value });
      } catch (err) {
        queueMicrotask(() => { throw err; });
      }
    }
  }
  Object.defineProperty(window, "__oveloHostEvent", {
    value: emit,
    writable: false,
    configurable: false,
    enumerable: false,
  });

  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({ invoke, listen }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();
