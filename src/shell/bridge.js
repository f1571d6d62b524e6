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

  // This host never emits events; handlers are kept so that listening and unlistening behave as promised.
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

  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({ invoke, listen }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();
