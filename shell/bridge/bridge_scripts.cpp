#include "shell/bridge/bridge_scripts.hpp"

namespace cantora::bridge {

// Messages between the two worlds are JSON texts: strings are the one kind of event detail that
// reaches the other world unchanged.
//   request  {id, command, args}
//   response {id, ok, text}  ok: text is the answer's JSON text; !ok: text is the error text
//   event    {name, detail}  native → page: detail is the event's JSON text
// The page-world script keeps its own references to what it uses, so later page scripts that replace
// globals cannot redirect the answers.

std::string_view pageWorldScript() {
    return R"JS((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__cantoraBridge')) return;
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const Prom = Promise;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  listen.call(doc, 'cantora-bridge-event', (event) => {
    let message;
    let detail;
    try {
      message = parse(event.detail);
      detail = parse(message.detail);
    } catch {
      return;
    }
    const wanted = listeners.get(message && message.name);
    if (!wanted) return;
    for (const callback of [...wanted]) {
      try {
        callback(detail);
      } catch {
        // One listener's fault is not the others'.
      }
    }
  });

  const on = (name, callback) => {
    const key = String(name);
    if (!listeners.has(key)) listeners.set(key, new Set());
    listeners.get(key).add(callback);
    return () => listeners.get(key).delete(callback);
  };

  listen.call(doc, 'cantora-bridge-response', (event) => {
    let message;
    try {
      message = parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(message && message.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) {
      call.reject(String(message.text));
      return;
    }
    let value;
    try {
      value = parse(message.text);
    } catch (error) {
      call.reject(String(error));
      return;
    }
    call.resolve(value);
  });

  const invoke = (command, args = {}) => {
    return new Prom((resolve, reject) => {
      let detail;
      const id = nextId++;
      try {
        detail = stringify({ id, command: String(command), args: args === undefined ? {} : args });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(doc, new Custom('cantora-bridge-request', { detail }));
    });
  };

  Object.defineProperty(window, '__cantoraBridge', {
    value: Object.freeze({ invoke, on }),
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

std::string_view relayScript() {
    return R"JS((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cantoraBridge;
  if (window.top !== window || !handler) return;
  const answer = (id, ok, text) => {
    document.dispatchEvent(
      new CustomEvent('cantora-bridge-response', { detail: JSON.stringify({ id, ok, text }) }),
    );
  };
  document.addEventListener('cantora-bridge-request', (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (!call || typeof call.id !== 'number' || typeof call.command !== 'string') return;
    handler
      .postMessage(JSON.stringify({ command: call.command, args: call.args }))
      .then(
        (text) => answer(call.id, true, String(text)),
        (error) => answer(call.id, false, error && error.message !== undefined ? String(error.message) : String(error)),
      );
  });
})();
)JS";
}

std::string_view crashReloadScript() {
    return R"JS((() => {
  'use strict';
  if (window.top !== window) return;
  Object.defineProperty(window, '__cantoraReloadedAfterCrash', {
    value: true,
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

} // namespace cantora::bridge
