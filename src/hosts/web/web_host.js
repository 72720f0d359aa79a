// The browser half of the web host (web_host.cpp): the canvas, the page's
// key, text and mouse events, the sleeps that give the browser its turn,
// and the tones. The page attaches it to its canvas and text input
// (QpHost.attach) and reads the screen back for tests (QpHost.snapshot).

mergeInto(LibraryManager.library, {
  $QpHost: {
    canvas: null,
    context: null,
    // Input events not yet taken by the lesson: [kind, value, keyName].
    queue: [],
    maxQueued: 512,
    wakeUp: null,
    timer: 0,
    waiting: false,   // asleep in a wait for input, nothing queued
    taken: 0,         // events the lesson has taken
    blink: 0,         // 0 on, 1 bright, 2 off
    stopRequested: false,
    mouseAt: -1,     // the pointer's last position sent
    // The screen as shown, for snapshots.
    glyphs: [],
    cells: null,      // Uint8Array: character and attribute bytes, row by row
    cursor: [1, 1],
    cursorVisible: true,
    // Figures for the page and its tests.
    frames: 0,
    firstFrameMs: -1,
    keyTime: -1,
    keyToFrame: [],
    onNotice: function(text) {},
    channel: null,

    // Runs `fn` as a task of its own, at once (no timer clamping).
    soon: function(fn) {
      if (!QpHost.channel) {
        QpHost.channel = new MessageChannel();
        QpHost.channel.port1.onmessage = function() {
          var f = QpHost.soonQueue.shift();
          if (f) f();
        };
        QpHost.soonQueue = [];
      }
      QpHost.soonQueue.push(fn);
      QpHost.channel.port2.postMessage(0);
    },

    // Ends the current sleep soon; the lesson then takes what is queued.
    wake: function() {
      QpHost.waiting = false;
      if (!QpHost.wakeUp) return;
      var w = QpHost.wakeUp;
      QpHost.wakeUp = null;
      clearTimeout(QpHost.timer);
      QpHost.soon(w);
    },

    push: function(kind, value, name) {
      if (QpHost.queue.length >= QpHost.maxQueued) return;
      QpHost.queue.push([kind, value, name || '']);
      QpHost.wake();
    },

    // A new lesson starts with nothing queued and nothing shown.
    reset: function() {
      QpHost.queue = [];
      QpHost.stopRequested = false;
      QpHost.waiting = false;
      QpHost.mouseAt = -1;
    },

    stop: function() {
      QpHost.stopRequested = true;
      QpHost.wake();
    },

    setBlink: function(mode) {
      QpHost.blink = mode;
      QpHost.wake();
    },

    attach: function(canvas, input) {
      QpHost.canvas = canvas;
      QpHost.context = canvas.getContext('2d', {alpha: false});
      var special = new Set(['Enter', 'Escape', 'Backspace', 'Tab', 'Home', 'End', 'PageUp', 'PageDown',
                             'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Insert', 'Delete',
                             'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10']);
      input.addEventListener('keydown', function(e) {
        if (e.isComposing) return;
        var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
        var ctrlLetter = e.ctrlKey && !e.altKey && !e.metaKey && /^[a-zA-Z]$/.test(e.key);
        if (!special.has(e.key) && !ctrlLetter) return;  // it types text, or it is the browser's
        e.preventDefault();
        QpHost.noteInput(e.timeStamp);
        QpHost.push(2, mods, e.key);
      });
      // Typed text, after the reader's layout, dead keys and input methods.
      var takeText = function(e) {
        if (e.type === 'input' && e.isComposing) return;
        var text = input.value;
        input.value = '';
        if (!text) return;
        QpHost.noteInput(e.timeStamp);
        for (var ch of text) QpHost.push(1, ch.codePointAt(0));
      };
      input.addEventListener('input', takeText);
      input.addEventListener('compositionend', takeText);

      // The pointer in 32nds of a cell from the screen's top left; its cell.
      var pointOf = function(e) {
        var r = canvas.getBoundingClientRect();
        var x = Math.floor((e.clientX - r.left) * 80 * 32 / r.width);
        var y = Math.floor((e.clientY - r.top) * 25 * 32 / r.height);
        return [Math.min(Math.max(x, 0), 80 * 32 - 1), Math.min(Math.max(y, 0), 25 * 32 - 1)];
      };
      var moved = function(e) {
        var p = pointOf(e), at = p[0] | p[1] << 12;
        if (at === QpHost.mouseAt) return;
        QpHost.mouseAt = at;
        QpHost.push(3, at);
      };
      canvas.addEventListener('pointermove', moved);
      canvas.addEventListener('pointerdown', function(e) {
        e.preventDefault();
        input.focus({preventScroll: true});
        moved(e);
        if (e.button === 0 || e.button === 2) {
          var p = pointOf(e);
          QpHost.noteInput(e.timeStamp);
          QpHost.push(4, e.button | ((p[0] >> 5) + 1) << 4 | ((p[1] >> 5) + 1) << 12);
        }
      });
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    },

    noteInput: function(time) {
      if (QpHost.keyTime < 0) QpHost.keyTime = time;
    },

    snapshot: function() {
      var hex = '0123456789ABCDEF';
      var text = [], attr = [];
      for (var r = 0; r < 25; ++r) {
        var t = '', a = '';
        for (var c = 0; c < 80; ++c) {
          var i = (r * 80 + c) * 2;
          t += QpHost.glyphs[QpHost.cells[i]];
          var at = QpHost.cells[i + 1];
          a += hex[at >> 4] + hex[at & 15];
        }
        text.push(t);
        attr.push(a);
      }
      return {cursor: QpHost.cursor.slice(), cursorVisible: QpHost.cursorVisible, text: text, attr: attr};
    },

    // Sound: one square wave, gated on and off at each tone's moment on the
    // audio clock. The context starts with the reader's first key or click
    // (browsers allow sound only then) and is suspended after two seconds
    // of silence, so a quiet page costs nothing.
    audio: {
      context: null,
      oscillator: null,
      gate: null,
      master: null,
      offset: null,   // audio clock minus the page's clock, in seconds
      volume: 0.25,   // a quarter of full scale: a square wave at full scale is harsh
      muted: false,
      idleTimer: 0,
      lead: 0.02,     // tones are scheduled this far ahead, so none is cut
    },

    startAudio: function() {
      var a = QpHost.audio;
      if (a.context || a.muted) return;
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      a.context = new AC();
      a.oscillator = a.context.createOscillator();
      a.oscillator.type = 'square';
      a.gate = a.context.createGain();
      a.gate.gain.value = 0;
      a.master = a.context.createGain();
      a.master.gain.value = a.volume;
      a.oscillator.connect(a.gate).connect(a.master).connect(a.context.destination);
      a.oscillator.start();
      QpHost.idleAudio();
    },

    setMuted: function(muted) {
      var a = QpHost.audio;
      a.muted = muted;
      if (!a.context) return;
      a.master.gain.value = muted ? 0 : a.volume;
      if (muted) a.context.suspend();
    },

    idleAudio: function() {
      var a = QpHost.audio;
      clearTimeout(a.idleTimer);
      a.idleTimer = setTimeout(function() {
        if (a.context && a.context.state === 'running') {
          a.context.suspend();
          a.offset = null;
        }
      }, 2000);
    },

    tone: function(hz, delayMs) {
      var a = QpHost.audio;
      if (!a.context || a.muted) return;
      var ctx = a.context;
      if (ctx.state !== 'running') {
        ctx.resume();
        a.offset = null;
      }
      var moment = (performance.now() + delayMs) / 1000;
      // The lesson's moments are kept on the audio clock as they are, so a
      // tone lasts exactly as long as the lesson's delay; a tone that would
      // fall behind the clock (a late call) starts now and the timeline
      // moves with it.
      if (a.offset === null || moment + a.offset < ctx.currentTime || moment + a.offset > ctx.currentTime + 1)
        a.offset = ctx.currentTime + a.lead - moment;
      var t = moment + a.offset;
      if (hz >= 20) {
        a.oscillator.frequency.setValueAtTime(Math.min(hz, ctx.sampleRate / 2), t);
        a.gate.gain.setValueAtTime(1, t);
      } else {
        a.gate.gain.setValueAtTime(0, t);
      }
      if (hz < 20) QpHost.idleAudio();
      else clearTimeout(a.idleTimer);
    },
  },

  qp_host_init__deps: ['$QpHost'],
  qp_host_init: function(table) {
    // A new screen: blank cells in grey on black, until the lesson shows one.
    QpHost.cells = new Uint8Array(80 * 25 * 2);
    for (var i = 0; i < QpHost.cells.length; i += 2) {
      QpHost.cells[i] = 32;
      QpHost.cells[i + 1] = 7;
    }
    QpHost.cursor = [1, 1];
    QpHost.cursorVisible = true;
    if (QpHost.context) {
      QpHost.context.fillStyle = '#000';
      QpHost.context.fillRect(0, 0, 720, 400);
    }
    QpHost.glyphs = [];
    for (var i = 0; i < 256; ++i) QpHost.glyphs.push(String.fromCodePoint(HEAPU32[(table >> 2) + i]));
  },

  qp_blit__deps: ['$QpHost'],
  qp_blit: function(pixels, rects, count) {
    if (!QpHost.context) return;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 720 * 400 * 4), 720, 400);
    for (var i = 0; i < count; ++i) {
      var r = (rects >> 2) + 4 * i;
      QpHost.context.putImageData(image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
    ++QpHost.frames;
    var keyTime = QpHost.keyTime;
    QpHost.keyTime = -1;
    if (QpHost.firstFrameMs < 0 || keyTime >= 0) {
      requestAnimationFrame(function() {
        var now = performance.now();
        if (QpHost.firstFrameMs < 0) QpHost.firstFrameMs = now;
        if (keyTime >= 0) QpHost.keyToFrame.push(now - keyTime);
      });
    }
  },

  qp_cells__deps: ['$QpHost'],
  qp_cells: function(cells, col, row, visible) {
    QpHost.cells.set(HEAPU8.subarray(cells, cells + 80 * 25 * 2));
    QpHost.cursor = [col, row];
    QpHost.cursorVisible = !!visible;
  },

  qp_sleep__deps: ['$QpHost'],
  qp_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      QpHost.wakeUp = wakeUp;
      if (QpHost.queue.length || QpHost.stopRequested) QpHost.wake();
      else if (ms === 0) QpHost.wake();
      else if (ms > 0) QpHost.timer = setTimeout(QpHost.wake, ms);
    });
  },

  qp_next_event__deps: ['$QpHost'],
  qp_next_event: function(name, size) {
    var ev = QpHost.queue.shift();
    if (!ev) return -1;
    ++QpHost.taken;
    stringToUTF8(ev[2], name, size);
    return ev[0] << 24 | ev[1];
  },

  qp_blink_mode__deps: ['$QpHost'],
  qp_blink_mode: function() { return QpHost.blink; },

  qp_stop_requested__deps: ['$QpHost'],
  qp_stop_requested: function() { return QpHost.stopRequested ? 1 : 0; },

  qp_waiting__deps: ['$QpHost'],
  qp_waiting: function(on) { QpHost.waiting = !!on && !QpHost.queue.length; },

  qp_tone__deps: ['$QpHost'],
  qp_tone: function(hz, delayMs) { QpHost.tone(hz, delayMs); },

  qp_notice__deps: ['$QpHost'],
  qp_notice: function(text) { QpHost.onNotice(UTF8ToString(text)); },
});
