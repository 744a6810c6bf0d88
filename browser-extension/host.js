// The native host's port (jp.mizuka.host): requests with an id, their replies, and the
// host's unasked messages. The port is opened on first use and again after it dropped;
// a request while it cannot open is answered with an error the panel explains.

// eslint-disable-next-line no-var
var MizukaHost = (function () {
  "use strict";

  const NAME = "jp.mizuka.host";
  const TIMEOUT_MS = 10000;
  const MAX_MESSAGE = 1024 * 1024;

  let port = null;
  let answered = false; // the host has replied since the port opened
  let nextId = 1;
  const pending = new Map();
  let unasked = () => {};

  // How the port ended: "missing" when the browser found no host, else "crashed".
  function failureKind(message) {
    return /not found|no such native application|forbidden|access.*denied/i.test(message || "")
      ? "missing" : "crashed";
  }

  function onMessage(message) {
    answered = true;
    if (!message || typeof message !== "object") return;
    if (message.type === "start") { unasked(message); return; }
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    clearTimeout(waiting.timer);
    waiting.resolve(message);
  }

  function onDisconnect(p) {
    const error = (p && p.error && p.error.message) ||
      (api.runtime.lastError && api.runtime.lastError.message) || "";
    const kind = answered ? "crashed" : failureKind(error);
    port = null;
    answered = false;
    for (const [, waiting] of pending) {
      clearTimeout(waiting.timer);
      waiting.resolve({ type: "error", kind, detail: error });
    }
    pending.clear();
  }

  function open() {
    if (port) return port;
    try {
      port = api.runtime.connectNative(NAME);
    } catch (e) {
      port = null;
      return null;
    }
    port.onMessage.addListener(onMessage);
    port.onDisconnect.addListener(onDisconnect);
    post({ type: "hello", id: nextId++ });
    post({ type: "present", id: nextId++ });
    return port;
  }

  function post(message) {
    try {
      port.postMessage(message);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The host's reply to `message` (an id is added), or {type: "error", kind, …}.
  function request(message) {
    return new Promise((resolve) => {
      if (!open()) { resolve({ type: "error", kind: "missing" }); return; }
      const id = nextId++;
      const body = Object.assign({}, message, { id });
      if (new TextEncoder().encode(JSON.stringify(body)).length > MAX_MESSAGE) {
        resolve({ type: "error", kind: "too-large" });
        return;
      }
      const timer = setTimeout(() => {
        pending.delete(id);
        resolve({ type: "error", kind: "timeout" });
      }, TIMEOUT_MS);
      pending.set(id, { resolve, timer });
      if (!post(body)) {
        pending.delete(id);
        clearTimeout(timer);
        port = null;
        resolve({ type: "error", kind: "crashed" });
      }
    });
  }

  function send(message) {
    if (open()) post(message);
  }

  return {
    open,
    request,
    send,
    onStart(handler) { unasked = handler; },
  };
})();
