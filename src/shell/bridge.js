// The host bridge: placed in the top frame before the page's own scripts run.
// Calls travel as POST requests to the host's command address; answers come back as response bodies, never as
// script. The host places this function in the page with its addresses as the argument:
// base (the command address), slicePath (under it, the slices of large answers), slicesType (the content
// type that announces a sliced answer), uploadPath (under it, the uploads of binary arguments) and fileReader
// (the global in which the host's web-process extension, when it is there, places a reader that brings
// read_pdf's file at the speed of the disk).
((bridge) => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "hostBridge")) return;

  // Taken now, so a page script that replaces them cannot change how calls travel.
  const send = window.fetch.bind(window);
  const encode = encodeURIComponent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const { base, slicePath, slicesType, uploadPath, fileReader } = bridge;
  const isView = ArrayBuffer.isView;
  const BinaryBuffer = ArrayBuffer;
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

  // Posts content to an address under the command address and reads its answer.
  async function post(address, content, progress) {
    let response;
    try {
      response = await send(address, { method: "POST", body: content });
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
    pendingAhead = kept(post(base + encode("pending_files"), "{}", () => {}));
    pendingAhead.then((list) => {
      if (!Array.isArray(list) || !list.length) return;
      const argsJson = stringify({ path: list[list.length - 1] });
      readAhead = { argsJson, answer: kept(read(argsJson)) };
    }, () => {});
  }

  // A binary argument goes up as an upload: the host allocates its size, then takes it as pieces of the
  // size it names, each its own request, a few in flight, so that no request body is large. Answers the
  // upload's id and address; one that fails part-way is given up, so the host lets its buffer go at once.
  const isBinary = (value) => value instanceof BinaryBuffer || isView(value);
  const release = (at) => send(at + "release", { method: "POST" }).catch(() => {});
  async function upload(value) {
    const bytes =
      value instanceof BinaryBuffer
        ? new Uint8Array(value)
        : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    const { id, piece } = await post(base + uploadPath + "start/" + bytes.length, "", () => {});
    const at = base + uploadPath + encode(id) + "/";
    const count = Math.ceil(bytes.length / piece);
    let next = 0;
    let failed = false;
    async function sendPieces() {
      while (next < count && !failed) {
        const index = next++;
        await post(at + index, bytes.subarray(index * piece, (index + 1) * piece), () => {});
      }
    }
    const senders = [];
    for (let i = 0; i < Math.min(IN_FLIGHT, count); i++) senders.push(sendPieces());
    try {
      await Promise.all(senders);
    } catch (err) {
      failed = true;
      release(at);
      throw err;
    }
    return { id, at };
  }

  // The keys of the call's arguments that hold binary values.
  const binaryKeys = (args) =>
    args && typeof args === "object" ? Object.keys(args).filter((key) => isBinary(args[key])) : [];

  // The call's arguments with the values of keys uploaded and replaced by their references, {upload: id},
  // and the uploads' addresses, to be given up once the call has ended.
  async function withUploads(args, keys) {
    const uploads = [];
    const replaced = { ...args };
    try {
      for (const key of keys) {
        const { id, at } = await upload(args[key]);
        uploads.push(at);
        replaced[key] = { upload: id };
      }
    } catch (err) {
      uploads.forEach(release);
      throw err;
    }
    return { args: replaced, uploads };
  }

  // options (optional): {progress(received, total)}, told how much of a sliced answer has arrived.
  async function invoke(cmd, args, options) {
    const progress = listener(options);
    let name;
    let argsJson;
    let uploads = [];
    try {
      name = String(cmd);
      const keys = binaryKeys(args);
      if (keys.length) ({ args, uploads } = await withUploads(args, keys));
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
    if (!uploads.length) return post(base + encode(name), argsJson, progress);
    // A command takes the uploads it uses; any left (the call refused before it came to them) are given up.
    try {
      return await post(base + encode(name), argsJson, progress);
    } finally {
      uploads.forEach(release);
    }
  }

  // Handlers of host events: "drop-files" (the paths of files dropped on the window) and "file-changed" (the
  // followed file has settled after a change).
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
  // Where the host's events come as web messages ({event, payload}, the payload as JSON text), only the host
  // sends them: a page's own messages go the other way.
  const webMessages = window.chrome && window.chrome.webview;
  if (webMessages && typeof webMessages.addEventListener === "function") {
    webMessages.addEventListener("message", (message) => {
      const data = message && message.data;
      if (data && typeof data.event === "string" && typeof data.payload === "string") emit(data.event, data.payload);
    });
  }

  Object.defineProperty(window, "hostBridge", {
    // binaryArgs: a Uint8Array or ArrayBuffer argument reaches the host as bytes, however large.
    value: Object.freeze({ invoke, listen, binaryArgs: true }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
})
