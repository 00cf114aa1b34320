#pragma once
// Scripts the host injects into pages. The command bridge lives in an isolated
// script world, so the native message handler is invisible to page scripts of
// any origin; a small main-world shim on app-protocol pages gives the user
// interface `window.__TESSARIND__` and talks to the bridge through DOM events
// that carry JSON text.

namespace tessarind::host::gtk {

// Main world, app-protocol pages only.
inline constexpr const char* kPageShim = R"JS((() => {
  if (window.__TESSARIND__) return;
  let seq = 0;
  const pending = new Map();
  const listeners = new Map();
  const channels = new Map();
  document.addEventListener('tessarind:message', (e) => {
    if (typeof e.detail !== 'string') return;
    const m = JSON.parse(e.detail);
    if (m.kind === 'reply') {
      const p = pending.get(m.id);
      if (!p) return;
      pending.delete(m.id);
      for (const ch of p.channels) channels.delete(ch);
      if (m.ok) p.resolve(m.value); else p.reject(new Error(m.error));
    } else if (m.kind === 'event') {
      for (const cb of [...(listeners.get(m.event) || [])]) {
        try { cb(m.payload); } catch (err) { console.error(err); }
      }
    } else if (m.kind === 'channel') {
      const cb = channels.get(m.channel);
      if (cb) cb(m.payload);
    }
  });
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = ++seq;
      const plain = {};
      const used = [];
      for (const [k, v] of Object.entries(args || {})) {
        if (typeof v === 'function') {
          const ch = 'ch' + id + '.' + k;
          channels.set(ch, v);
          used.push(ch);
          plain[k] = { __channel: ch };
        } else {
          plain[k] = v;
        }
      }
      pending.set(id, { resolve, reject, channels: used });
      document.dispatchEvent(new CustomEvent('tessarind:invoke', { detail: JSON.stringify({ id, cmd, args: plain }) }));
    });
  }
  function listen(event, cb) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(cb);
    return () => { listeners.get(event)?.delete(cb); };
  }
  Object.defineProperty(window, '__TESSARIND__', {
    value: Object.freeze({ invoke, listen }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Isolated world "tessarind", app-protocol pages only: forwards calls to the
// native handler with the calling frame's address, and delivers replies and events.
inline constexpr const char* kBridge = R"JS((() => {
  const post = (m) => document.dispatchEvent(new CustomEvent('tessarind:message', { detail: JSON.stringify(m) }));
  window.__tessarindDeliver = post;
  document.addEventListener('tessarind:invoke', (e) => {
    if (typeof e.detail !== 'string') return;
    let call;
    try { call = JSON.parse(e.detail); } catch { return; }
    window.webkit.messageHandlers.tessarind
      .postMessage(JSON.stringify({ frame: location.href, cmd: String(call.cmd), args: call.args ?? {} }))
      .then((value) => post({ kind: 'reply', id: call.id, ok: true, value: JSON.parse(value) }))
      .catch((err) => post({ kind: 'reply', id: call.id, ok: false, error: String(err && err.message || err) }));
  });
})();)JS";

// Isolated world "tessarind-links", every page: trusted clicks on links with
// target "_blank" to web, mail or phone addresses open outside the window. A
// click the page already handled (default prevented) is left alone, so one click
// opens an address once.
inline constexpr const char* kLinkScript = R"JS((() => {
  const open = /^(https?:\/\/|mailto:|tel:)/i;
  const attach = () => document.body && document.body.addEventListener('click', (e) => {
    if (!e.isTrusted || e.defaultPrevented) return;
    let el = e.target;
    while (el && !(el instanceof HTMLAnchorElement || el instanceof HTMLAreaElement)) el = el.parentElement;
    if (!el || el.target !== '_blank') return;
    const href = el.href;
    if (!href || !open.test(href)) return;
    e.preventDefault();
    window.webkit.messageHandlers.tessarindLink.postMessage(href);
  });
  if (document.body) attach(); else document.addEventListener('DOMContentLoaded', attach, { once: true });
})();)JS";

}  // namespace tessarind::host::gtk
