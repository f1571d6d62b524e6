// The host bridge: placed in the top frame before the page's own scripts run.
// Calls travel as POST requests to the host's command address; answers come back as response bodies, never as
// script. The host places this function in the page with its addresses as the argument:
// base (the command address), slicePath (under it, the slices of large answers), slicesType (the content
// type that announces a sliced answer) and fileReader (the global in which the host's web-process extension,
// when it is there, places a reader that brings read_pdf's file at the speed of the disk).
((bridge) => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "hostBridge")) return;

  // Taken now, so a page script that replaces them cannot change how calls travel.
  const send = window.fetch.bind(window);
  const encode = encodeURIComponent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const { base, slicePath, slicesType, fileReader } = bridge;
  const text = (err) => (typeof err === "string" ? err : String((err && err.message) || err));

  // The extension's reader answers read_pdf exactly as the command address would: taken now and removed, so
  // that no page script ever reaches it. Without it, read_pdf is posted like every other call.
  const readFile = (() => {
    if (!fileReader || typeof window[fileReader] !== "function") return null;
    const reader = window[fileReader];
    delete window[fileReader];
    return reader;
  })();

  // Large byte answers come as a descriptor; their slices are fetched a few at a time and joined.
  // progress, when given, hears (bytes received, bytes in all) as the slices arrive.
  const IN_FLIGHT = 4;
  async function gather(descriptor, progress) {
    const { id, size, slice } = descriptor;
    const at = base + slicePath + encode(id) + "/";
    let whole;
    try {
      whole = new Uint8Array(size);
    } catch (err) {
      // No room for it here: the host need not keep the bytes for slices nobody will fetch.
      send(at + "release", { method: "POST" }).catch(() => {});
      throw text(err);
    }
    const count = Math.ceil(size / slice);
    let next = 0;
    let received = 0;
    progress(received, size);
    async function fetchSlices() {
      while (next < count) {
        const index = next++;
        const response = await send(at + index);
        if (!response.ok) throw String(parse(await response.text()));
        const part = new Uint8Array(await response.arrayBuffer());
        const expected = Math.min(slice, size - index * slice);
        if (part.length !== expected) throw "slice " + index + " has " + part.length + " bytes, not " + expected;
        whole.set(part, index * slice);
        received += part.length;
        progress(received, size);
      }
    }
    const workers = [];
    for (let i = 0; i < Math.min(IN_FLIGHT, count); i++) workers.push(fetchSlices());
    await Promise.all(workers);
    return whole.buffer;
  }

  // The caller's progress callback: one that throws does not fail the call it hears about.
  function listener(options) {
    const callback = options && options.progress;
    if (typeof callback !== "function") return () => {};
    return (done, total) => {
      try {
        callback(done, total);
      } catch (err) {
        queueMicrotask(() => { throw err; });
      }
    };
  }

  async function read(argsJson) {
    try {
      return await readFile(argsJson);
    } catch (err) {
      throw text(err);
    }
  }

  // Posts a call to the command address and reads its answer.
  async function post(name, argsJson, progress) {
    const address = base + encode(name);
    let response;
    try {
      response = await send(address, { method: "POST", body: argsJson });
    } catch (err) {
      throw text(err);
    }
    const type = response.headers.get("Content-Type") || "";
    if (response.ok) {
      // A body that cannot be read or parsed rejects with its text, like every other failure.
      try {
        if (type.startsWith("application/octet-stream")) return await response.arrayBuffer();
        if (type.startsWith(slicesType)) return await gather(parse(await response.text()), progress);
        return parse(await response.text());
      } catch (err) {
        throw text(err);
      }
    }
    let body;
    try {
      body = await response.text();
    } catch (err) {
      throw text(err);
    }
    let message;
    try {
      message = parse(body);
    } catch {
      message = body;
    }
    throw typeof message === "string" ? message : stringify(message);
  }

  // The page's script, once loaded, asks for the command line's files and reads the last of them. Where the
  // extension reads files, both are asked for now, while the page's scripts load, and kept for the page's own
  // first calls: the first pending_files call, and a read_pdf of that same file, take these answers. Every
  // other call goes to the host as it comes; a reload asks again and, the list being emptied, reads nothing.
  const kept = (promise) => {
    promise.catch(() => {}); // an answer the page never takes is no unhandled rejection
    return promise;
  };
  let pendingAhead = null;
  let readAhead = null;
  if (readFile) {
    pendingAhead = kept(post("pending_files", "{}", () => {}));
    pendingAhead.then((list) => {
      if (!Array.isArray(list) || !list.length) return;
      const argsJson = stringify({ path: list[list.length - 1] });
      readAhead = { argsJson, answer: kept(read(argsJson)) };
    }, () => {});
  }

  // options (optional): {progress(received, total)}, told how much of a sliced answer has arrived.
  async function invoke(cmd, args, options) {
    const progress = listener(options);
    let name;
    let argsJson;
    try {
      name = String(cmd);
      argsJson = stringify(args === undefined ? {} : args);
    } catch (err) {
      throw text(err);
    }
    if (name === "pending_files" && pendingAhead) {
      const answer = pendingAhead;
      pendingAhead = null;
      return answer;
    }
    if (readFile && name === "read_pdf") {
      const early = readAhead;
      readAhead = null;
      return early && early.argsJson === argsJson ? early.answer : read(argsJson);
    }
    return post(name, argsJson, progress);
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
})
