// KOR's browser back end of SDL 1.2: the browser's side (an emcc
// --js-library). SDL_webvideo.c, SDL_webaudio.c and SDL_webjoystick.c call
// these functions; the page (tools/web/page/) gives Module.canvas.
//
//   display   the canvas takes the display's size; each update puts the
//             converted rectangle onto it (putImageData, no smoothing: the
//             page scales the canvas by whole factors with CSS)
//   keys      window keydown/keyup as SDL 1.2 key codes (SDLK_*), the key's
//             repeats left to SDL (SDL_EnableKeyRepeat); a key the game may
//             read does not scroll the page
//   mouse     in the display's pixels; a touch is the left button
//   sound     WebAudio, resumed at the first key, click or touch (browsers
//             start sound only after a gesture); each buffer the mixer fills
//             is scheduled after the one before; until the sound runs the
//             buffers are mixed at the pace they would play, and dropped
//   gamepads  navigator.getGamepads(): buttons and two axes

mergeInto(LibraryManager.library, {
  $KORWEB: {
    queue: [],
    canvas: null,
    ctx2d: null,
    image: null,
    imagePtr: 0,
    started: false,
    audio: null,
    // SDL 1.2 key codes (SDL_keysym.h) by KeyboardEvent.code.
    keys: {
      Backspace: 8, Tab: 9, Enter: 13, Pause: 19, Escape: 27, Space: 32, Quote: 39,
      Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
      BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96, Delete: 127,
      Numpad0: 256, Numpad1: 257, Numpad2: 258, Numpad3: 259, Numpad4: 260,
      Numpad5: 261, Numpad6: 262, Numpad7: 263, Numpad8: 264, Numpad9: 265,
      NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
      NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272,
      ArrowUp: 273, ArrowDown: 274, ArrowRight: 275, ArrowLeft: 276,
      Insert: 277, Home: 278, End: 279, PageUp: 280, PageDown: 281,
      F1: 282, F2: 283, F3: 284, F4: 285, F5: 286, F6: 287, F7: 288, F8: 289,
      F9: 290, F10: 291, F11: 292, F12: 293, F13: 294, F14: 295, F15: 296,
      NumLock: 300, CapsLock: 301, ScrollLock: 302, ShiftRight: 303, ShiftLeft: 304,
      ControlRight: 305, ControlLeft: 306, AltRight: 307, AltLeft: 308,
      MetaRight: 309, MetaLeft: 310, OSLeft: 311, OSRight: 312, ContextMenu: 319,
      PrintScreen: 316
    },
    // Keys the browser keeps for itself: never taken from it.
    browserKeys: { F5: 1, F11: 1, F12: 1 },
    symOf: function(e) {
      var c = e.code || '';
      var m = /^Key([A-Z])$/.exec(c);
      if (m) return m[1].toLowerCase().charCodeAt(0);
      m = /^Digit([0-9])$/.exec(c);
      if (m) return m[1].charCodeAt(0);
      if (KORWEB.keys[c] !== undefined) return KORWEB.keys[c];
      if (e.key && e.key.length === 1) {
        var k = e.key.toLowerCase().charCodeAt(0);
        if (k > 32 && k < 127) return k;
      }
      return 0;
    },
    // A point of the page as the display's pixel.
    pixelOf: function(clientX, clientY) {
      var cv = KORWEB.canvas;
      var r = cv.getBoundingClientRect();
      var x = r.width > 0 ? Math.floor((clientX - r.left) * cv.width / r.width) : 0;
      var y = r.height > 0 ? Math.floor((clientY - r.top) * cv.height / r.height) : 0;
      return [Math.max(0, Math.min(cv.width - 1, x)), Math.max(0, Math.min(cv.height - 1, y))];
    },
    push: function(type, sym, unicode, x, y, button) {
      if (KORWEB.queue.length < 4096) KORWEB.queue.push([type, sym, unicode, x, y, button]);
    },
    resumeSound: function() {
      var a = KORWEB.audio;
      if (a && a.ctx && a.ctx.state !== 'running') a.ctx.resume().catch(function() {});
    },
    // Fills and schedules (or, silent, paces) the sound's buffers.
    pumpSound: function() {
      var a = KORWEB.audio;
      if (!a) return;
      var seconds = a.samples / a.freq;
      if (a.ctx && a.ctx.state === 'running') {
        var now = a.ctx.currentTime;
        if (a.next < now) a.next = now + 0.02;
        while (a.next < now + 2 * seconds + 0.03) {
          var ptr = _korweb_audio_fill();
          if (!ptr) return;
          var buffer = a.ctx.createBuffer(a.channels, a.samples, a.freq);
          var s16 = HEAP16.subarray(ptr >> 1, (ptr >> 1) + a.samples * a.channels);
          for (var ch = 0; ch < a.channels; ch++) {
            var out = buffer.getChannelData(ch);
            for (var i = 0; i < a.samples; i++) out[i] = s16[i * a.channels + ch] / 32768;
          }
          var node = a.ctx.createBufferSource();
          node.buffer = buffer;
          node.connect(a.ctx.destination);
          node.start(a.next);
          a.next += seconds;
        }
        a.paced = performance.now();
      } else {
        var t = performance.now();
        if (t - a.paced > 1000) a.paced = t - 1000;
        while (a.paced + seconds * 1000 <= t) {
          if (!_korweb_audio_fill()) return;
          a.paced += seconds * 1000;
        }
      }
    }
  },

  korweb_events_start__deps: ['$KORWEB'],
  korweb_events_start: function() {
    if (KORWEB.started) return;
    KORWEB.started = true;
    KORWEB.canvas = Module['canvas'] || document.querySelector('canvas');
    var onKey = function(down) {
      return function(e) {
        if (e.target && /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName)) return;
        KORWEB.resumeSound();
        if (KORWEB.browserKeys[e.code]) return;
        var sym = KORWEB.symOf(e);
        e.preventDefault();
        if (!sym || (down && e.repeat)) return;
        var unicode = down && e.key && e.key.length === 1 ? e.key.charCodeAt(0) : 0;
        KORWEB.push(down ? 1 : 2, sym, unicode, 0, 0, 0);
      };
    };
    window.addEventListener('keydown', onKey(true), true);
    window.addEventListener('keyup', onKey(false), true);
    window.addEventListener('blur', function() { KORWEB.push(7, 0, 0, 0, 0, 0); });
    window.addEventListener('focus', function() { KORWEB.push(6, 0, 0, 0, 0, 0); });
    var cv = KORWEB.canvas;
    if (!cv) return;
    var buttonOf = function(e) { return e.button === 1 ? 2 : e.button === 2 ? 3 : 1; };
    cv.addEventListener('mousemove', function(e) {
      var p = KORWEB.pixelOf(e.clientX, e.clientY);
      KORWEB.push(3, 0, 0, p[0], p[1], 0);
    });
    cv.addEventListener('mousedown', function(e) {
      KORWEB.resumeSound();
      var p = KORWEB.pixelOf(e.clientX, e.clientY);
      KORWEB.push(4, 0, 0, p[0], p[1], buttonOf(e));
    });
    window.addEventListener('mouseup', function(e) {
      var p = KORWEB.pixelOf(e.clientX, e.clientY);
      KORWEB.push(5, 0, 0, p[0], p[1], buttonOf(e));
    });
    cv.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    var touch = function(type) {
      return function(e) {
        KORWEB.resumeSound();
        var t = e.changedTouches[0];
        if (!t) return;
        e.preventDefault();
        var p = KORWEB.pixelOf(t.clientX, t.clientY);
        KORWEB.push(3, 0, 0, p[0], p[1], 0);
        if (type) KORWEB.push(type, 0, 0, p[0], p[1], 1);
      };
    };
    cv.addEventListener('touchstart', touch(4), { passive: false });
    cv.addEventListener('touchmove', touch(0), { passive: false });
    cv.addEventListener('touchend', touch(5), { passive: false });
    cv.addEventListener('touchcancel', touch(5), { passive: false });
  },

  korweb_next_event__deps: ['$KORWEB'],
  korweb_next_event: function(fields) {
    var e = KORWEB.queue.shift();
    if (!e) return 0;
    for (var i = 0; i < 6; i++) HEAP32[(fields >> 2) + i] = e[i];
    return 1;
  },

  korweb_screen_size__deps: ['$KORWEB'],
  korweb_screen_size: function(w, h) {
    HEAP32[w >> 2] = (window.screen && screen.width) || window.innerWidth || 0;
    HEAP32[h >> 2] = (window.screen && screen.height) || window.innerHeight || 0;
  },

  korweb_video_mode__deps: ['$KORWEB'],
  korweb_video_mode: function(w, h) {
    var cv = KORWEB.canvas || Module['canvas'];
    if (!cv) return;
    KORWEB.canvas = cv;
    cv.width = w;
    cv.height = h;
    KORWEB.ctx2d = cv.getContext('2d', { alpha: false });
    KORWEB.image = null;
    if (Module['onDisplay']) Module['onDisplay'](w, h);
  },

  korweb_video_put__deps: ['$KORWEB'],
  korweb_video_put: function(ptr, w, h, x, y, rw, rh) {
    var c = KORWEB.ctx2d;
    if (!c) return;
    var img = KORWEB.image;
    if (!img || KORWEB.imagePtr !== ptr || img.data.buffer !== HEAPU8.buffer || img.width !== w || img.height !== h) {
      img = KORWEB.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h);
      KORWEB.imagePtr = ptr;
    }
    c.putImageData(img, 0, 0, x, y, rw, rh);
  },

  // One presented frame, for the page's count and rate.
  korweb_frame: function() {
    if (Module['onFrame']) Module['onFrame']();
  },

  korweb_video_caption: function(title) {
    var t = UTF8ToString(title);
    if (t) document.title = t;
  },

  korweb_audio_open__deps: ['$KORWEB'],
  korweb_audio_open: function(freq, channels, samples) {
    var AC = window.AudioContext || window.webkitAudioContext;
    var ctx = null;
    try {
      if (AC) ctx = new AC();
    } catch (e) {
      ctx = null;
    }
    var a = KORWEB.audio = {
      freq: freq, channels: channels, samples: samples, ctx: ctx, next: 0, paced: performance.now(), timer: 0
    };
    a.timer = setInterval(KORWEB.pumpSound, 10);
    var start = function() { KORWEB.resumeSound(); };
    window.addEventListener('pointerdown', start, true);
    window.addEventListener('touchstart', start, true);
    return 1;
  },

  korweb_audio_close__deps: ['$KORWEB'],
  korweb_audio_close: function() {
    var a = KORWEB.audio;
    if (!a) return;
    clearInterval(a.timer);
    if (a.ctx) a.ctx.close().catch(function() {});
    KORWEB.audio = null;
  },

  korweb_pad_count: function() {
    if (!navigator.getGamepads) return 0;
    var n = 0, pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; i++) if (pads[i]) n++;
    return n;
  },

  korweb_pad_info: function(index, buttons, axes) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var p = pads[index];
    if (!p) return 0;
    HEAP32[buttons >> 2] = p.buttons.length;
    HEAP32[axes >> 2] = p.axes.length;
    return 1;
  },

  korweb_pad_read: function(index, buttons, nbuttons, axes, naxes) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var p = pads[index];
    if (!p) return 0;
    for (var i = 0; i < nbuttons; i++) HEAP32[(buttons >> 2) + i] = p.buttons[i] && p.buttons[i].pressed ? 1 : 0;
    for (var j = 0; j < naxes; j++) HEAP32[(axes >> 2) + j] = Math.round(Math.max(-1, Math.min(1, p.axes[j] || 0)) * 32767);
    return 1;
  }
});
