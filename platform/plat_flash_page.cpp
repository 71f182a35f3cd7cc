// The page the browser shows for one row: its player and the read-back of its pictures. Each
// row has a page of its own in a browser context of its own (so a renderer process of its own):
// one movie that hangs or breaks its player leaves the other rows playing. Served by the browser
// module itself (never from disk), so what runs in the page is what this build holds.
#include "platform/plat_flash_page.h"

// Replaces the browser's clock and fetch before the player's script loads, then defines `sorm`,
// through which a row is driven by setup first, since the other row calls index what it made, then
// load, view and mouse. Pictures leave through sormFrame and events through sormEvent, stamped
// with the row's generation so that stale ones can be told apart. On the wall clock a picture sent
// blocks the next until ack; while stepped, tick runs the waiting frames, reads back and answers,
// or queues until load and requests finish. Being a raw string, it keeps the regexes' backslashes
// as written and ends at the first )PAGE followed by a quote.
const char plat_flash_page_html[] = R"PAGE(<!doctype html>
<html><head><meta charset="utf-8">
<style>
html, body { margin: 0; overflow: hidden; background: #000; }
.box { position: absolute; overflow: hidden; }
ruffle-player { position: absolute; display: block; }
</style>
<script>
"use strict";
// Nothing reads the page's console, and each of its lines would go to the engine as an event of
// the runtime (which the page's messages need): the player logs every load that fails, and a
// movie whose loads fail frame after frame would send hundreds a second through the browser.
for (const k of ["debug", "log", "info", "warn", "error", "trace", "dir", "dirxml", "table"]) console[k] = () => {};
// The page's clock. It runs on the wall clock, or, while the engine exports, on the engine's:
// then animation frames wait for the engine's steps, and each step is one export frame's time.
// The player sees time only through it: performance.now, its animation frames' timestamps and
// its sound's currentTime, so nothing it does depends on how fast the machine is meanwhile.
// A new player gets no animation frame until its movie can show; its first frame's timestamp
// then is one movie frame after its own zero (the player counts its first frame's time from
// zero), so its first frame runs the movie's first frame and no more: at once on the wall
// clock, at the first step after the load on the stepped one.
(() => {
  const realRaf = window.requestAnimationFrame.bind(window);
  const realNow = performance.now.bind(performance);
  // The page's time is `at` while stepped, the wall clock + offset otherwise; the player's is
  // `pt` while stepped, the page's time - base otherwise.
  let stepped = false, offset = 0, at = 0, pt = 0, base = 0, waiting = [];
  // held: the player's movie can't show yet; first: the player's time of its first frame,
  // while that frame is still to come.
  let held = false, first = -1;
  const realCancel = window.cancelAnimationFrame.bind(window);
  window.sormRealRaf = realRaf;
  const pageNow = () => stepped ? at : realNow() + offset;
  // Frames asked for, by an id of the page's own: the browser's id while one is asked of it, 0
  // while the frame waits for a step. A cancelled frame never runs (a player removed while its
  // frame waits leaves nothing to run at the next step).
  let ids = 0;
  const asked = new Map();
  const ask = (id, cb) => {
    if (stepped || held) { asked.set(id, 0); waiting.push([id, cb]); return; }
    // A frame asked for on the wall clock that comes once the clock is stepped waits for a step.
    asked.set(id, realRaf((t) => {
      if (!asked.has(id)) return;
      if (stepped || held) { asked.set(id, 0); waiting.push([id, cb]); return; }
      asked.delete(id);
      cb(t + offset - base);
    }));
  };
  const release = () => { const q = waiting; waiting = []; for (const [id, cb] of q) if (asked.has(id)) ask(id, cb); };
  window.requestAnimationFrame = (cb) => { ask(++ids, cb); return ids; };
  window.cancelAnimationFrame = (id) => {
    const real = asked.get(id);
    if (real) realCancel(real);
    asked.delete(id);
  };
  performance.now = pageNow;
  // Each sound context's time goes on from where it was when the clock changes; one made while
  // stepped starts from zero.
  const audioTime = typeof BaseAudioContext === "function" &&
                    Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, "currentTime");
  const contexts = new WeakMap();
  if (audioTime && audioTime.get) Object.defineProperty(BaseAudioContext.prototype, "currentTime", {
    configurable: true, enumerable: true,
    get() {
      const source = stepped ? at / 1000 : audioTime.get.call(this);
      let c = contexts.get(this);
      if (!c) contexts.set(this, c = { stepped, off: stepped ? -source : 0, last: 0 });
      if (c.stepped !== stepped) { c.off = c.last - source; c.stepped = stepped; }
      return c.last = source + c.off;
    },
  });
  // The player's first frame, `ms` after its zero, is still to come: on the wall clock now.
  const start = (ms) => {
    if (stepped) { first = ms; return; }
    base = pageNow() - ms;
    first = -1;
  };
  window.sormClock = {
    stepped() { return stepped; },
    // On: the time stands until the next step. Off: the wall clock again, from where it was.
    set(on) {
      if (on === stepped) return;
      if (on) { at = realNow() + offset; pt = at - base; } else { offset = at - realNow(); base = at - pt; }
      stepped = on;
      if (!on && first >= 0) start(first);
      if (!on && !held) release();
    },
    // A new player: its frames wait until its movie can show.
    hold() { held = true; first = -1; },
    // Its movie can show; its first frame comes one movie frame (ms) after the player's zero.
    ready(ms) {
      if (!held) return;
      held = false;
      start(ms);
      if (!stepped) release();
    },
    step(ms) {
      at += ms;
      if (first >= 0) { pt = first; first = -1; } else { pt += ms; }
      const q = waiting;
      waiting = [];
      // A frame that throws leaves the others to run; its error is reported as a wall-clock
      // frame's would be, so the page names the movie that broke its player.
      for (const [id, cb] of q) {
        if (!asked.delete(id)) continue;
        try { cb(pt); } catch (e) { reportError(e); }
      }
    },
  };
})();
// The player's compiled parts come packed (zlib: a third of their size as the protocol's text);
// they are unpacked as the player, or the check of a damaged one, fetches them.
// What the movie fetches comes whole, and the clock's steps wait while it is on its way
// (sormFetch): a movie that loads another shows it at the same step however long the answer
// took. Its answer is read here and handed over as a stream already filled, which the player
// reads without waiting for anything but itself.
// Each of the movie's requests names the movie of the row at the moment it is made, and a
// number of its own ("sormmovie=<generation>.<number>" last in its query, which the engine
// takes off): one that reaches the engine after the row's next load is told from the next
// movie's own, and dropped. Once an answer is read here the engine is told by the number
// (sormTaken): until then it counts the answer as on its way, as the browser holds it meanwhile.
// A file over a megabyte comes in parts of a megabyte (the browser takes each message whole,
// holding every page meanwhile): the first answer says the whole size ("Sorm-Whole"), and each
// next part is asked for by the request's own number and the part's (".<part>" after it).
// A movie has at most as many requests open as the engine keeps waiting for its row (32); more
// fail here at once, named once a movie (the engine would refuse them, each a round trip).
(() => {
  const realFetch = window.fetch.bind(window);
  const most = 32;
  let open = 0, idle = [], movie = 0, row = -1, rest = 0, asks = 0, mine = 0, crowded = false;
  window.sormFetch = {
    busy() { return open > 0; },
    // cb once no request is open and the player has taken the last answer.
    whenIdle(cb) { idle.push(cb); },
    // Row i's movie of now.
    movie(gen, i) { movie = gen; row = i; rest = 0; mine = 0; crowded = false; },
    // The row's movie `gen` asks more at once than the engine takes: its requests fail here for
    // the next `ms` (wall clock), sparing the browser a round trip for each.
    rest(gen, ms) { if (gen === movie) rest = Date.now() + ms; },
  };
  const over = () => {
    if (--open > 0) return;
    setTimeout(() => {
      if (open > 0) return;
      const q = idle;
      idle = [];
      for (const cb of q) cb();
    }, 0);
  };
  // The movie sees the address it asked for, not the named one.
  const named = (r, href) => {
    Object.defineProperty(r, "url", { value: href });
    return r;
  };
  // The parts after the first of a file of `size` bytes, asked for one at a time.
  const gather = async (first, size, tagged) => {
    const part = 1 << 20;
    if (!(size > first.length) || size > 64 * part || first.length !== part) throw new TypeError("Failed to fetch");
    const all = new Uint8Array(size);
    all.set(first, 0);
    for (let k = 1, at = part; at < size; ++k, at += part) {
      const r = await realFetch(tagged + "." + k, { cache: "no-store", credentials: "omit" });
      const got = new Uint8Array(await r.arrayBuffer());
      if (!r.ok || got.length !== Math.min(part, size - at)) throw new TypeError("Failed to fetch");
      all.set(got, at);
    }
    return all;
  };
  const whole = (r, href, tagged) => {
    if (r.type === "opaque") return r;
    if (r.status < 200 || !r.body) return named(r, href);
    const size = tagged ? r.headers.get("sorm-whole") : null;
    const headers = new Headers(r.headers);
    headers.delete("sorm-whole");
    return r.arrayBuffer().then((buf) => size === null ? new Uint8Array(buf)
                                                       : gather(new Uint8Array(buf), Number(size), tagged))
      .then((bytes) => {
      const body = new ReadableStream({ start(c) { if (bytes.length) c.enqueue(bytes); c.close(); } });
      const out = new Response([101, 204, 205, 304].includes(r.status) ? null : body,
                               { status: r.status, statusText: r.statusText, headers });
      Object.defineProperty(out, "redirected", { value: r.redirected });
      return named(out, href);
    });
  };
  // The request `input` (with `init`) made anew for the address `href`; a body it sends is read
  // first (a request made with a stream needs more than the player gives).
  const remade = async (input, init, href) => {
    const r = new Request(input, init);
    const body = r.method === "GET" || r.method === "HEAD" ? null : await r.arrayBuffer();
    return new Request(href, { method: r.method, headers: r.headers, body, mode: r.mode, credentials: r.credentials,
                               cache: r.cache, redirect: r.redirect, referrerPolicy: r.referrerPolicy,
                               integrity: r.integrity, signal: r.signal });
  };
  window.fetch = (input, init) => {
    const url = new URL(input instanceof Request ? input.url : String(input), location.href);
    if (url.origin === location.origin && url.pathname.startsWith("/player/")) {
      const got = realFetch(input, init);
      if (!/^\/player\/[^/]+\.wasm$/.test(url.pathname)) return got;
      return got.then((r) => !r.ok || !r.body ? r : new Response(r.body.pipeThrough(new DecompressionStream("deflate")),
                                                               { status: 200, headers: { "Content-Type": "application/wasm" } }));
    }
    if (url.protocol === "http:" && (Date.now() < rest || mine >= most)) {
      if (mine >= most && !crowded && row >= 0)
        window.sormEvent(JSON.stringify({ i: row, gen: movie, kind: "crowded", url: url.href }));
      crowded = crowded || mine >= most;
      return Promise.reject(new TypeError("Failed to fetch"));
    }
    ++open;
    // data: and blob: addresses never reach the engine.
    if (url.protocol !== "http:") return realFetch(input, init).then((r) => whole(r, r.url)).finally(over);
    url.hash = "";
    const href = url.href;
    const ask = ++asks, gen = movie;
    ++mine;
    url.search = (url.search ? url.search + "&" : "?") + "sormmovie=" + movie + "." + ask;
    const tagged = url.href;
    // Only an answer the engine sent is waited for there (or one the request gave up on: the
    // browser lets it go).
    const taken = () => { if (window.sormTaken) window.sormTaken(String(ask)); };
    return remade(input, init, url.href).then((r) => realFetch(r))
      .then((r) => Promise.resolve(whole(r, href, tagged)).finally(taken),
            (e) => { if (e && e.name === "AbortError") taken(); throw e; })
      .finally(() => { if (gen === movie) --mine; over(); });
  };
})();
window.RufflePlayer = { config: { publicPath: "/player/", polyfills: false } };
</script>
<script src="/player/ruffle.js"></script>
<script>
"use strict";
// Every drawing call marks its canvas with the size it had: a picture is read back only after
// its player drew at the size the view asks for (a canvas just resized holds nothing yet).
(() => {
  const p = CanvasRenderingContext2D.prototype;
  for (const name of ["clearRect", "fillRect", "fill", "stroke", "drawImage", "putImageData",
                      "fillText", "strokeText"]) {
    const f = p[name];
    p[name] = function (...a) { this.canvas.sormDirty = this.canvas.width + "x" + this.canvas.height; return f.apply(this, a); };
  }
})();

const sorm = (() => {
  const inst = [];
  let width = 0, height = 0;
  // Canvas reads as video frames (see readBack) while they work here.
  let useFrames = typeof VideoFrame === "function";
  let lastAlive = 0;

  function event(obj) { window.sormEvent(JSON.stringify(obj)); }

  function canvasOf(s) { return s.player && s.player.shadowRoot ? s.player.shadowRoot.querySelector("canvas") : null; }

  // The player's own menu: its items step, stop and start the main timeline. True when the
  // item is there (it was chosen unless it already was in the state asked for).
  function menu(s, text, wantChecked) {
    const p = s.player;
    // The menu closes here, not by the click on the document that the player waits for.
    noting([], (added) => {
      p.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 1, clientY: 1 }));
      forget(added);
    });
    const items = Array.from(p.shadowRoot.querySelectorAll("#context-menu li.menu-item"));
    const item = items.find((e) => e.textContent.trim() === text);
    const usable = !!item && !item.classList.contains("disabled");
    if (usable && (wantChecked === undefined || item.classList.contains("checked") !== wantChecked))
      item.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    const overlay = p.shadowRoot.querySelector("#context-menu-overlay");
    if (overlay) overlay.classList.add("hidden");
    return usable;
  }

  function place(s) {
    const p = s.player;
    p.style.left = s.ox + "px";
    p.style.top = s.oy + "px";
    p.style.width = s.ew + "px";
    p.style.height = s.eh + "px";
    s.prev = null;
  }

  // The movie can be shown (the player has it whole) or never will be: the player's first
  // frame comes `ms` (one movie frame) after its zero, and steps of the clock held meanwhile go
  // on now, so an export's frames do not depend on how long a load took. Never from within the
  // player's own event (it is busy then and would drop the frame).
  function settle(s, ms) {
    if (s.ready) return;
    s.ready = true;
    // What the player drew before (its canvas cleared as it was sized) is no picture of the movie.
    const c = canvasOf(s);
    if (c) c.sormDirty = false;
    window.sormClock.ready(ms || 0);
    setTimeout(() => resume(s), 0);
  }

  // Steps held (by a load, or the movie's requests) go on, once nothing holds them.
  function resume(s) {
    if (!s.ready || !s.held.length) return;
    if (window.sormFetch.busy()) { window.sormFetch.whenIdle(() => resume(s)); return; }
    const held = s.held;
    s.held = [];
    for (const [n, ms] of held) tick(s, n, ms);
  }

  // The player's compiled parts: the first that does not compile is named (a damaged file
  // would otherwise only show as a movie that does not play).
  let playerFiles = [];
  async function damagedFile() {
    for (const f of playerFiles) {
      try {
        const r = await fetch("/player/" + f);
        if (!r.ok || !WebAssembly.validate(await r.arrayBuffer())) return f;
      } catch (e) { return f; }
    }
    return "";
  }

  function failed(s, gen) {
    if (gen !== s.gen || s.failedGen === gen) return;
    s.failedGen = gen;
    settle(s);
    damagedFile().then((file) => { if (gen === s.gen) event({ i: s.i, gen, kind: "error", file }); });
  }

  // An error that no one caught while a movie plays comes from its player (a movie's own
  // scripts throw nothing here): a call stack run out in its compiled part, say. That part is
  // shared by the page's players and may be past use now, so the movie that broke it is named
  // and the next one gets a fresh page.
  function playerBroke() {
    for (const s of inst) if (s && s.player && s.url) failed(s, s.gen);
  }
  window.addEventListener("error", playerBroke);
  window.addEventListener("unhandledrejection", (e) => {
    if (e.reason instanceof RangeError || e.reason instanceof WebAssembly.RuntimeError) playerBroke();
  });

  // A player puts listeners on the document that it never takes off (a touch check, the tab's
  // visibility, the closing of its menu), and each keeps the player, its canvas and its parts
  // alive after it is removed: a page would hold every movie it ever played. Those it adds
  // while it is made go with it.
  const addListener = EventTarget.prototype.addEventListener;
  let noted = null;
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    if (noted && (this === window || this === document || this === document.documentElement))
      noted.push([this, type, fn, options]);
    return addListener.call(this, type, fn, options);
  };
  function noting(into, f) {
    const was = noted;
    noted = into;
    try { return f(into); } finally { noted = was; }
  }
  function forget(added) {
    for (const [target, type, fn, options] of added.splice(0)) target.removeEventListener(type, fn, options);
  }

  // Row s's movie of now (its generation s.gen) in a new player. Its requests are told as the
  // movie's from here on (see sormFetch).
  function start(s, url, base) {
    const gen = s.gen;
    window.sormFetch.movie(gen, s.i);
    s.ready = !url;
    s.url = url;
    const p = newPlayer(s);
    if (!url) { settle(s); return; }
    const config = {
      url, autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", letterbox: "off",
      preferredRenderer: "canvas", wmode: "transparent", scale: "showAll", quality: "high",
      upgradeToHttps: false, playerVersion: 32, allowScriptAccess: false, openUrlMode: "deny",
      allowFullscreen: false, logLevel: "error", backgroundExecutionMode: "mainThread"
    };
    // A movie's relative addresses resolve against its own folder, not the page.
    if (base) config.base = base;
    s.starting = true;
    // True when a later choice came meanwhile: this player goes at once (what it asked for on
    // its way up carries its own movie's generation and is dropped), and the latest choice
    // starts once the player's own tasks have run.
    const passed = () => {
      if (!s.next) { s.starting = false; return false; }
      if (s.player === p) { p.remove(); forget(s.listeners); s.player = null; }
      setTimeout(() => {
        const [u, b] = s.next;
        s.next = null;
        s.starting = false;
        start(s, u, b);
      }, 0);
      return true;
    };
    p.ruffle().load(config).then(() => {
      if (passed() || gen !== s.gen) return;
      s.loaded = true;
      if (s.pointer) sorm.mouse(s.i, ...s.pointer);
    }, () => { if (!passed()) failed(s, gen); });
  }

  // Row s's movie `url`, its generation gen. A movie chosen while the row's player starts (its
  // first start in a page compiles the player: seconds on a busy machine) waits for that start
  // to end, and only the latest choice follows it: a player taken away while it starts comes up
  // all the same, unseen, and plays its movie on in the page, taking the time of the player that
  // is shown.
  function load(s, gen, url, base) {
    s.gen = gen;
    s.loaded = false;
    s.panicReported = false;
    s.pointer = null;
    s.buttons = 0;
    s.inflight = false;
    s.token = null;
    s.bufs = null;
    s.ready = !url;
    s.url = url;
    s.drawn = false;
    window.sormClock.hold();
    if (s.starting) {
      s.ready = false;
      s.next = [url, base];
      return;
    }
    start(s, url, base);
  }

  function newPlayer(s) {
    if (s.player) s.player.remove();
    forget(s.listeners);
    const p = noting(s.listeners, () => window.RufflePlayer.newest().createPlayer());
    s.player = p;
    s.box.appendChild(p);
    place(s);
    const gen = s.gen;
    p.addEventListener("loadedmetadata", () => {
      if (gen !== s.gen) return;
      const m = p.ruffle().metadata || {};
      event({ i: s.i, gen, kind: "meta", frames: m.numFrames | 0, rate: m.frameRate || 0,
              bg: m.backgroundColor || "", width: m.width | 0, height: m.height | 0,
              swf: m.swfVersion | 0 });
      // A hair over one frame's time: a frame due exactly at a step is not lost to rounding.
      settle(s, m.frameRate > 0 ? 1000 / m.frameRate + 1 / 65536 : 0);
    });
    return p;
  }

  // Reads the part of the canvas that the output frame shows; sends the rows that changed.
  // The canvas is copied as a video frame, into a buffer of this page, as it is stored:
  // premultiplied alpha, no new picture made (getImageData makes one and divides out the
  // alpha: slower). Without video frames, once a copy failed, or while the clock is stepped
  // (the step answers with its picture at once), getImageData it is.
  function readBack(s, now) {
    const c = canvasOf(s);
    if (!c) {
      if (!s.panicReported && s.player && s.player.shadowRoot && s.player.shadowRoot.querySelector("#panic")) {
        s.panicReported = true;
        failed(s, s.gen);
      }
      return;
    }
    // Only a picture of the view asked for: the old scale is never shown at the new place.
    const size = s.ew + "x" + s.eh;
    if (c.width + "x" + c.height !== size) return;
    // One picture at a time: the next is read when this side has taken the last. A new
    // player's canvas is read once it drew its movie (until then the engine shows the movie
    // before).
    if (!s.drawn && !s.ready) return;
    if ((s.inflight && !now) || (c.sormDirty !== size && (s.prev || !s.drawn))) return;
    c.sormDirty = false;
    s.drawn = true;
    const sx = Math.max(0, -s.ox), sy = Math.max(0, -s.oy);
    const sw = Math.min(c.width, width - s.ox) - sx, sh = Math.min(c.height, height - s.oy) - sy;
    if (sw <= 0 || sh <= 0) return;
    const at = { gen: s.gen, ox: s.ox, oy: s.oy, sx, sy, sw, sh };
    // Two buffers: the one the last picture is in stays for the comparison.
    if (!s.bufs || s.bufs[0].length !== sw * sh) s.bufs = [new Uint32Array(sw * sh), new Uint32Array(sw * sh)];
    const into = s.prev && s.prev.px === s.bufs[0] ? s.bufs[1] : s.bufs[0];
    let frame = null;
    if (useFrames && !now) {
      try { frame = new VideoFrame(c, { timestamp: 0 }); } catch (e) { frame = null; useFrames = false; }
    }
    if (!frame) {
      into.set(new Uint32Array(c.getContext("2d").getImageData(sx, sy, sw, sh).data.buffer));
      s.inflight = true;
      send(s, at, into, 0);
      return;
    }
    // A load meanwhile makes this read stale: it then leaves the player's state alone.
    const token = s.token = {};
    s.inflight = true;
    frame.copyTo(into, { rect: { x: sx, y: sy, width: sw, height: sh }, format: "RGBA" })
      .then(() => { if (s.token === token) send(s, at, into, 1); })
      .catch(() => { useFrames = false; if (s.token === token) { s.inflight = false; s.prev = null; } })
      .finally(() => frame.close());
  }

  // The rows of a picture read that differ from the last one sent; `premul` tells how its
  // alpha is stored.
  function send(s, at, now, premul) {
    if (at.gen !== s.gen) { s.inflight = false; return; }
    const { sx, sy, sw, sh } = at;
    let y0 = 0, y1 = sh;
    const prev = s.prev;
    if (prev && prev.sw === sw && prev.sh === sh && prev.sx === sx && prev.sy === sy && prev.premul === premul) {
      const a = prev.px;
      rows: for (; y0 < sh; ++y0) {
        for (let x = y0 * sw, e = x + sw; x < e; ++x) if (a[x] !== now[x]) break rows;
      }
      if (y0 === sh) { s.inflight = false; return; }
      rows2: for (; y1 > y0; --y1) {
        for (let x = (y1 - 1) * sw, e = x + sw; x < e; ++x) if (a[x] !== now[x]) break rows2;
      }
    }
    s.prev = { sx, sy, sw, sh, premul, px: now };
    const band = runs(now, y0 * sw, y1 * sw);
    window.sormFrame(s.i + " " + at.gen + " " + (at.ox + sx) + " " + (at.oy + sy) + " " + sw + " " +
                     sh + " " + y0 + " " + y1 + " " + premul + " " +
                     new Uint8Array(band.buffer, 0, band.length * 4).toBase64());
    // A page made ahead answers its own pictures (see warm).
    if (s.warm) { s.inflight = false; ++s.sent; }
  }

  // The protocol carries text slowly: pixels go as runs. A word with the top bit set is a run
  // of that many copies of the next word; any other word counts the literal pixels after it.
  let out = new Uint32Array(0);
  function runs(px, from, to) {
    if (out.length < to - from + 16) out = new Uint32Array(to - from + 16);
    let o = 0, i = from;
    while (i < to) {
      const v = px[i];
      let j = i + 1;
      while (j < to && px[j] === v) ++j;
      if (j - i >= 3) {
        out[o++] = 0x80000000 | (j - i);
        out[o++] = v;
        i = j;
        continue;
      }
      // Literals until a run of three starts.
      const head = o++;
      let k = i;
      while (k < to && !(k + 2 < to && px[k] === px[k + 1] && px[k] === px[k + 2])) out[o++] = px[k++];
      out[head] = k - i;
      i = k;
    }
    return out.subarray(0, o);
  }

  // One step of the engine's clock: the player's animation frames run, then its picture goes
  // out and the step is answered. Held while a movie loads (see settle) and while what the
  // movie asked for is on its way (see sormFetch).
  function tick(s, n, ms) {
    if (!s.ready || s.held.length || window.sormFetch.busy()) {
      s.held.push([n, ms]);
      if (s.held.length === 1) resume(s);
      return;
    }
    window.sormClock.step(ms);
    if (s.player) { try { readBack(s, true); } catch (e) { s.prev = null; } }
    s.inflight = false;
    event({ i: s.i, gen: s.gen, kind: "tick", n });
  }

  // The read-back of every row's picture, started once.
  let looping = false;
  function startLoop() {
    if (!looping) window.sormRealRaf(loop);
    looping = true;
  }
  function loop(t) {
    window.sormRealRaf(loop);
    // The engine hears from the page now and then: a page that stays silent is stuck.
    if (!(t - lastAlive < 500)) { lastAlive = t; event({ i: -1, kind: "alive" }); }
    if (window.sormClock.stepped()) return;
    for (const s of warming ? [...inst, warming] : inst) {
      if (!s || !s.loaded) continue;
      try { readBack(s, false); } catch (e) { s.prev = null; s.inflight = false; }
    }
  }

  // The player's script ran and made its interface: 1; else 0 (a cut or damaged file).
  function playerRuns() {
    try { return window.RufflePlayer && typeof window.RufflePlayer.newest === "function" &&
                 !!window.RufflePlayer.newest() ? 1 : 0; } catch (e) { return 0; }
  }

  // Row i's state and its box, at w x h.
  function row(i, w, h) {
    const box = document.createElement("div");
    box.className = "box";
    box.style.left = "0px";
    box.style.top = "0px";
    box.style.width = w + "px";
    box.style.height = h + "px";
    document.body.appendChild(box);
    return { i, box, player: null, gen: 0, ox: 0, oy: 0, ew: w, eh: h, prev: null,
             loaded: false, panicReported: false, buttons: 0, inflight: false, token: null,
             bufs: null, ready: true, held: [], listeners: [], drawn: false, starting: false,
             next: null };
  }

  // A movie for warm: two shapes, one outlined, moving over 25 frames, and a frame script; the
  // pictures it gives in all and the players it takes for them.
  const warmMovie = Uint8Array.from(atob("RldTCmYCAABoABkAAAOEAAAZGQBEEQAAAABDAhAgMKEAAQBf7GafsNIAAQAwwFABKAD///8RPCPkZBwshyTg4ZwAngACAFgASwABGAABAOBAIAAQHCPNLAyOMkLRz7BdAACJBgYBAAEAEshkAIoGBgIAAgAalgH0AAIDBgBAAIcGBQEAFIwbgIgGBQIAGpEB6gBAAIcGBQEAFLQeAIgGBQIAGowB4ABAAIcGBQEAFNwggIgGBQIAGocB1gBAAIcGBQEAFoIIwIgGBQIAGoIBzABAAIcGBQEAFpYJYIcGBQIAGPoHCEAAhwYFAQAWqgoAhwYFAgAY8AbgQACHBgUBABa+CqCHBgUCABjmBrhAAIcGBQEAFtILQIcGBQIAGNwGkEAAhwYFAQAW5gvghwYFAgAY0gZoQACHBgUBABb6DICHBgUCABjIBkBAAIcGBQEAGIcDSIcGBQIAGL4GGEAAhwYFAQAYkQNwhwYFAgAYtAXwQACHBgUBABibA5iHBgUCABiqBchAAIcGBQEAGKUDwIcGBQIAGKAFoEAAhwYFAQAYrwPohwYFAgAYlgV4QACHBgUBABi5BBCHBgUCABiMBVBAAIcGBQEAGMMEOIcGBQIAGIIFKEAAhwYFAQAYzQRghwYFAgAW8BQAQACHBgUBABjXBIiHBgUCABbcE2BAAIcGBQEAGOEEsIcGBQIAFsgSwEAAhwYFAQAY6wTYhwYFAgAWtBIgQACHBgUBABj1BQCHBgUCABagEYBAAIcGBQEAGP8FKIcGBQIAFowQ4EAAiAYFAQAahIFUAIcGBQIAFngQQEAAAAA="), (c) => c.charCodeAt(0));
  const warmPictures = 48, warmPlayers = 8;
  // The warm's row, while it plays; the players it started and the pictures they gave.
  let warming = null, warmedPlayers = 0, warmed = 0;

  return {
    runs() { return playerRuns(); },
    // A page made ahead of a row's next movie plays a movie of its own first, in one new
    // player after another as a row's movies come, at the rows' size, its pictures read and
    // sent as a row's are: in a page new to them the player's compiled parts and the page's
    // scripts run slowly until they have run for a few movies, and a row's first movie there
    // would show several times slower than in the page it leaves. The pictures read, once a
    // couple of seconds' worth were (or ten seconds of play passed); -1 when the player failed.
    warm(w, h) {
      width = w;
      height = h;
      const s = row(-1, w, h);
      s.warm = true;
      s.sent = 0;
      warming = s;
      startLoop();
      const url = URL.createObjectURL(new Blob([warmMovie], { type: "application/x-shockwave-flash" }));
      const done = (n) => {
        s.token = null;
        if (s.player) s.player.remove();
        s.player = null;
        forget(s.listeners);
        s.box.remove();
        warming = null;
        URL.revokeObjectURL(url);
        window.sormClock.ready(0);
        warmed = n;
        return n;
      };
      // Each round a new player, as each movie of a row has; `left`: 20 ms waits while a movie
      // is loaded (its load is bounded as the page's start is).
      const round = (gen, left) => new Promise((ok, fail) => {
        const goal = gen * warmPictures / warmPlayers;
        load(s, gen, url, "");
        warmedPlayers = gen;
        const wait = () => {
          if (s.failedGen === gen) fail();
          else if (s.loaded && (s.sent >= goal || --left <= 0)) ok(left);
          else setTimeout(wait, 20);
        };
        wait();
      });
      let p = round(1, 500);
      for (let gen = 2; gen <= warmPlayers; ++gen) p = p.then((left) => round(gen, left));
      return p.then(() => done(s.sent), () => { done(s.sent); return -1; });
    },
    // The players the page's warm started and the pictures they gave.
    warmed() { return [warmedPlayers, warmed]; },
    setup(i, w, h, files) {
      playerFiles = files || [];
      width = w;
      height = h;
      if (!playerRuns()) return 0;
      inst[i] = row(i, w, h);
      startLoop();
      return 1;
    },
    load(i, gen, url, base) {
      load(inst[i], gen, url, base);
      return 1;
    },
    view(i, ox, oy, ew, eh) {
      const s = inst[i];
      Object.assign(s, { ox, oy, ew, eh });
      if (s.player) place(s);
      return 1;
    },
    ack(i) {
      inst[i].inflight = false;
      return 1;
    },
    // The whole picture goes out again (the background under it changed).
    refresh(i) {
      inst[i].prev = null;
      return 1;
    },
    // The clock: stepped (on) while the engine exports, the wall clock otherwise.
    clock(on) {
      window.sormClock.set(!!on);
      return 1;
    },
    tick(i, n, ms) {
      tick(inst[i], n, ms);
      return 1;
    },
    play(i) {
      const s = inst[i];
      if (!s.loaded) return 0;
      s.player.ruffle().resume();
      menu(s, "Play", true);
      return 1;
    },
    stop(i) {
      const s = inst[i];
      if (!s.loaded) return 0;
      // A movie of one frame has no timeline to stop: the whole player halts instead.
      if (!menu(s, "Play", false)) s.player.ruffle().suspend();
      return 1;
    },
    step(i, forward) {
      const s = inst[i];
      if (!s.loaded) return 0;
      s.player.ruffle().resume();
      return menu(s, forward ? "Forward" : "Back") ? 1 : 0;
    },
    mouse(i, x, y, buttons) {
      const s = inst[i];
      const c = canvasOf(s);
      // A pointer that comes while the movie loads is given to it once it plays.
      s.pointer = [x, y, buttons];
      if (!s.loaded || !c) return 0;
      const r = c.getBoundingClientRect();
      const at = { clientX: r.left + x - s.ox, clientY: r.top + y - s.oy, bubbles: true,
                   cancelable: true, composed: true, pointerId: 1, pointerType: "mouse",
                   isPrimary: true };
      // Button flags: 1 left, 2 right, 16 middle; each change is a press or a release.
      const keys = [[1, 0, 1], [2, 2, 2], [16, 1, 4]];
      let held = 0;
      for (const [bit, , mask] of keys) if (s.buttons & bit) held |= mask;
      c.dispatchEvent(new PointerEvent("pointermove", { ...at, buttons: held }));
      for (const [bit, button, mask] of keys) {
        const was = (s.buttons & bit) !== 0, is = (buttons & bit) !== 0;
        if (was === is) continue;
        held = is ? held | mask : held & ~mask;
        c.dispatchEvent(new PointerEvent(is ? "pointerdown" : "pointerup", { ...at, button, buttons: held }));
      }
      s.buttons = buttons;
      return 1;
    },
  };
})();
</script>
</head><body></body></html>
)PAGE";
