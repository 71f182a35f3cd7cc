// The page the browser shows: four players and the read-back of their pictures. Served by the
// browser module itself (never from disk), so what runs in the page is what this build holds.
#include "platform/plat_flash_page.h"

const char plat_flash_page_html[] = R"PAGE(<!doctype html>
<html><head><meta charset="utf-8">
<style>
html, body { margin: 0; overflow: hidden; background: #000; }
.box { position: absolute; overflow: hidden; }
ruffle-player { position: absolute; display: block; }
</style>
<script>window.RufflePlayer = { config: { publicPath: "/player/", polyfills: false } };</script>
<script src="/player/ruffle.js"></script>
<script>
"use strict";
// Every drawing call marks its canvas: a picture is read back only after its player drew.
(() => {
  const p = CanvasRenderingContext2D.prototype;
  for (const name of ["clearRect", "fillRect", "fill", "stroke", "drawImage", "putImageData",
                      "fillText", "strokeText"]) {
    const f = p[name];
    p[name] = function (...a) { this.canvas.sormDirty = true; return f.apply(this, a); };
  }
})();

const sorm = (() => {
  const inst = [];
  let width = 0, height = 0;

  function event(obj) { window.sormEvent(JSON.stringify(obj)); }

  function canvasOf(s) { return s.player.shadowRoot ? s.player.shadowRoot.querySelector("canvas") : null; }

  // The player's own menu: its items step, stop and start the main timeline. True when the
  // item is there (it was chosen unless it already was in the state asked for).
  function menu(s, text, wantChecked) {
    const p = s.player;
    p.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 1, clientY: 1 }));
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

  function newPlayer(s) {
    if (s.player) s.player.remove();
    const p = window.RufflePlayer.newest().createPlayer();
    s.player = p;
    s.box.appendChild(p);
    place(s);
    p.addEventListener("loadedmetadata", () => {
      const m = p.ruffle().metadata || {};
      event({ i: s.i, gen: s.gen, kind: "meta", frames: m.numFrames | 0, rate: m.frameRate || 0,
              bg: m.backgroundColor || "", width: m.width | 0, height: m.height | 0,
              swf: m.swfVersion | 0 });
    });
    return p;
  }

  // Reads the part of the canvas that the output frame shows; sends the rows that changed.
  function readBack(s) {
    const c = canvasOf(s);
    if (!c) {
      if (!s.panicReported && s.player.shadowRoot && s.player.shadowRoot.querySelector("#panic")) {
        s.panicReported = true;
        event({ i: s.i, gen: s.gen, kind: "error" });
      }
      return;
    }
    // One picture at a time: the next is read when this side has taken the last.
    if (s.inflight || (!c.sormDirty && s.prev)) return;
    c.sormDirty = false;
    const sx = Math.max(0, -s.ox), sy = Math.max(0, -s.oy);
    const sw = Math.min(c.width, width - s.ox) - sx, sh = Math.min(c.height, height - s.oy) - sy;
    if (sw <= 0 || sh <= 0) return;
    const data = c.getContext("2d").getImageData(sx, sy, sw, sh).data;
    const now = new Uint32Array(data.buffer);
    let y0 = 0, y1 = sh;
    const prev = s.prev;
    if (prev && prev.sw === sw && prev.sh === sh && prev.sx === sx && prev.sy === sy) {
      const a = prev.px;
      rows: for (; y0 < sh; ++y0) {
        for (let x = y0 * sw, e = x + sw; x < e; ++x) if (a[x] !== now[x]) break rows;
      }
      if (y0 === sh) return;
      rows2: for (; y1 > y0; --y1) {
        for (let x = (y1 - 1) * sw, e = x + sw; x < e; ++x) if (a[x] !== now[x]) break rows2;
      }
    }
    s.prev = { sx, sy, sw, sh, px: now };
    s.inflight = true;
    const band = runs(now, y0 * sw, y1 * sw);
    window.sormFrame(s.i + " " + s.gen + " " + (s.ox + sx) + " " + (s.oy + sy) + " " + sw + " " +
                     sh + " " + y0 + " " + y1 + " " + new Uint8Array(band.buffer, 0, band.length * 4).toBase64());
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

  function loop() {
    requestAnimationFrame(loop);
    for (const s of inst) {
      if (!s.loaded) continue;
      try { readBack(s); } catch (e) { s.prev = null; }
    }
  }

  return {
    setup(w, h) {
      width = w;
      height = h;
      for (let i = 0; i < 4; ++i) {
        const box = document.createElement("div");
        box.className = "box";
        box.style.left = "0px";
        box.style.top = (i * h) + "px";
        box.style.width = w + "px";
        box.style.height = h + "px";
        document.body.appendChild(box);
        inst.push({ i, box, player: null, gen: 0, ox: 0, oy: 0, ew: w, eh: h, prev: null,
                    loaded: false, panicReported: false, buttons: 0, inflight: false });
      }
      requestAnimationFrame(loop);
      return 1;
    },
    load(i, gen, url) {
      const s = inst[i];
      s.gen = gen;
      s.loaded = false;
      s.panicReported = false;
      s.pointer = null;
      s.buttons = 0;
      s.inflight = false;
      event({ i, gen, kind: "clear" });
      const p = newPlayer(s);
      if (!url) return 1;
      p.ruffle().load({
        url, autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", letterbox: "off",
        preferredRenderer: "canvas", wmode: "transparent", scale: "showAll", quality: "high",
        upgradeToHttps: false, playerVersion: 32, allowScriptAccess: false, openUrlMode: "deny",
        allowFullscreen: false, logLevel: "error", backgroundExecutionMode: "mainThread"
      }).then(() => {
        s.loaded = true;
        if (s.pointer) sorm.mouse(i, ...s.pointer);
      },
              () => { event({ i, gen, kind: "error" }); });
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
