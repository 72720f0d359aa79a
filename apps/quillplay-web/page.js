// The page around the web player (put in front of quillplay.js at build
// time): opening a lesson (a folder, a .zip, a link on the same site), the
// canvas's whole-number scaling, the blink and mute settings, the message
// line, and window.quillplay for tests.
(function() {
  'use strict';
  var $ = function(id) { return document.getElementById(id); };
  var canvas = $('screen'), keys = $('keys'), stage = $('stage');
  var messageLine = $('message'), noticeLine = $('notice');

  // Lessons are small; these bounds keep a damaged or hostile archive from
  // filling the tab's memory.
  var kMaxLessonBytes = 256 * 1024 * 1024;
  var kMaxLessonFiles = 10000;

  var page = {
    state: 'loading',     // loading, playing, ended, failed
    exitCode: null,
    messages: [],         // what the player wrote on its standard error, line by line
    notices: [],
    lessonName: '',
    lessonFiles: null,    // [{path, bytes}] of the lesson playing, for "Play again"
    run: 0,               // number of the lesson run, for its folder
    playing: null,        // the promise of the lesson playing
    ready: null,
  };

  var setMessage = function(text, isError) {
    messageLine.textContent = text;
    messageLine.classList.toggle('error', !!isError);
  };

  // What the native player writes on standard error, the page shows.
  Module.print = function(line) { console.log(line); };
  Module.printErr = function(line) {
    page.messages.push(line);
    setMessage(page.messages.slice(-2).join('\n'), true);
  };
  Module.locateFile = function(path) { return path; };
  page.ready = new Promise(function(resolve) { Module.onRuntimeInitialized = resolve; });

  // --- Settings ----------------------------------------------------------

  var params = new URLSearchParams(location.search);
  var stored = function(key, fallback) {
    try { return localStorage.getItem('quillplay.' + key) || fallback; } catch (e) { return fallback; }
  };
  var store = function(key, value) {
    try { localStorage.setItem('quillplay.' + key, value); } catch (e) { /* private mode: not kept */ }
  };
  var blinkModes = {on: 0, bright: 1, off: 2};
  var mouseModes = {classic: 0, point: 1, off: 2};
  var blinkSelect = $('blink'), muteBox = $('mute'), mouseSelect = $('mouse');
  blinkSelect.value = blinkModes[params.get('blink')] !== undefined ? params.get('blink') : stored('blink', 'on');
  if (blinkModes[blinkSelect.value] === undefined) blinkSelect.value = 'on';
  muteBox.checked = stored('mute', 'no') === 'yes';
  mouseSelect.value = mouseModes[params.get('mouse')] !== undefined ? params.get('mouse') : stored('mouse', 'classic');
  if (mouseModes[mouseSelect.value] === undefined) mouseSelect.value = 'classic';

  // --- The screen's size: whole multiples of 720 x 400 device pixels ------

  var fit = function() {
    var dpr = window.devicePixelRatio || 1;
    // The stage in whole device pixels.
    var r = stage.getBoundingClientRect();
    var left = Math.ceil(r.left * dpr), top = Math.ceil(r.top * dpr);
    var w = Math.floor(r.right * dpr) - left, h = Math.floor(r.bottom * dpr) - top;
    var scale = Math.floor(Math.min(w / 720, h / 400));
    var cw, ch;
    if (scale >= 1) {
      cw = 720 * scale; ch = 400 * scale;
    } else {
      // Smaller than the screen itself: shrink to fit, aspect kept.
      var f = Math.min(w / 720, h / 400);
      cw = Math.max(1, Math.floor(720 * f)); ch = Math.max(1, Math.floor(400 * f));
    }
    canvas.style.width = cw / dpr + 'px';
    canvas.style.height = ch / dpr + 'px';
    // Centred on whole device pixels, so that every pixel of the screen is
    // a sharp square.
    canvas.style.left = (left + Math.floor((w - cw) / 2)) / dpr - r.left + 'px';
    canvas.style.top = (top + Math.floor((h - ch) / 2)) / dpr - r.top + 'px';
  };
  // The stage changes size with the window and with the lines around it.
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  // --- Reading a lesson ----------------------------------------------------

  // A path inside a lesson, as its parts; none for a path that leaves the
  // lesson (.., an absolute path) or holds a NUL.
  var partsOf = function(path) {
    if (path.indexOf('\0') >= 0 || /^([\/\\]|[A-Za-z]:)/.test(path)) return null;
    var parts = path.replace(/\\/g, '/').split('/').filter(function(p) { return p !== '' && p !== '.'; });
    if (parts.some(function(p) { return p === '..'; })) return null;
    return parts;
  };

  var u16 = function(d, at) { return d.getUint16(at, true); };
  var u32 = function(d, at) { return d.getUint32(at, true); };

  // Inflates a deflated entry that the archive says is `size` bytes; more
  // than that stops it (an entry that would fill the memory).
  var inflateRaw = async function(bytes, size) {
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var out = new Uint8Array(size), got = 0;
    for (;;) {
      var part = await reader.read();
      if (part.done) break;
      if (got + part.value.length > size) {
        reader.cancel();
        throw new Error('more data than the archive says');
      }
      out.set(part.value, got);
      got += part.value.length;
    }
    if (got !== size) throw new Error('less data than the archive says');
    return out;
  };

  // The files of a .zip: stored or deflated entries (the browser's own
  // DecompressionStream inflates them); folders and links are left out.
  var readZip = async function(buffer) {
    var d = new DataView(buffer), n = buffer.byteLength;
    var eocd = -1;
    for (var i = n - 22; i >= 0 && i >= n - 22 - 65535; --i) {
      if (u32(d, i) === 0x06054b50) { eocd = i; break; }
    }
    if (eocd < 0) throw new Error('not a .zip file');
    var count = u16(d, eocd + 10), at = u32(d, eocd + 16);
    if (count === 0xFFFF || at === 0xFFFFFFFF) throw new Error('a .zip of more than 65535 files or 4 GB is not read');
    if (count > kMaxLessonFiles) throw new Error('the .zip holds more than ' + kMaxLessonFiles + ' files');
    var files = [], total = 0;
    var utf8 = new TextDecoder('utf-8', {fatal: true}), latin1 = new TextDecoder('latin1');
    for (var k = 0; k < count; ++k) {
      if (at + 46 > n || u32(d, at) !== 0x02014b50) throw new Error('the .zip is damaged (its directory)');
      var flags = u16(d, at + 8), method = u16(d, at + 10);
      var packed = u32(d, at + 20), size = u32(d, at + 24);
      var nameLen = u16(d, at + 28), extraLen = u16(d, at + 30), commentLen = u16(d, at + 32);
      var mode = u32(d, at + 38) >>> 16, local = u32(d, at + 42);
      var nameBytes = new Uint8Array(buffer, at + 46, Math.min(nameLen, n - at - 46));
      var name;
      try { name = utf8.decode(nameBytes); } catch (e) { name = latin1.decode(nameBytes); }
      at += 46 + nameLen + extraLen + commentLen;
      var isLink = (mode & 0xF000) === 0xA000;
      if (name.endsWith('/') || isLink) continue;
      var parts = partsOf(name);
      if (!parts || !parts.length) continue;
      if (flags & 1) throw new Error(name + ' is encrypted');
      if (local + 30 > n || u32(d, local) !== 0x04034b50) throw new Error('the .zip is damaged (' + name + ')');
      var start = local + 30 + u16(d, local + 26) + u16(d, local + 28);
      if (start + packed > n) throw new Error('the .zip is cut short (' + name + ')');
      total += size;
      if (total > kMaxLessonBytes) throw new Error('the lesson is larger than 256 MB');
      var data = new Uint8Array(buffer, start, packed);
      var bytes;
      if (method === 0) bytes = data.slice();
      else if (method === 8) {
        try {
          bytes = await inflateRaw(data, size);
        } catch (e) {
          throw new Error('the .zip is damaged (' + name + ': ' + (e.message || e) + ')');
        }
      } else throw new Error(name + ' is compressed in a way this page cannot read (method ' + method + ')');
      if (bytes.length !== size) throw new Error('the .zip is damaged (' + name + ')');
      files.push({path: parts, bytes: bytes});
    }
    return files;
  };

  var isZip = function(bytes) {
    return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4B && (bytes[2] === 3 || bytes[2] === 5);
  };

  var readFileList = async function(list) {
    var files = [], total = 0;
    if (list.length > kMaxLessonFiles) throw new Error('the folder holds more than ' + kMaxLessonFiles + ' files');
    for (var f of list) {
      total += f.size;
      if (total > kMaxLessonBytes) throw new Error('the lesson is larger than 256 MB');
      var parts = partsOf(f.webkitRelativePath || f.name);
      if (parts && parts.length) files.push({path: parts, bytes: new Uint8Array(await f.arrayBuffer())});
    }
    return files;
  };

  // The files under a dropped folder.
  var readEntry = async function(entry, into) {
    if (into.length > kMaxLessonFiles) throw new Error('the folder holds more than ' + kMaxLessonFiles + ' files');
    if (entry.isFile) {
      var file = await new Promise(function(ok, fail) { entry.file(ok, fail); });
      file.relativePath = entry.fullPath;
      into.push(file);
    } else if (entry.isDirectory) {
      var reader = entry.createReader();
      for (;;) {
        var batch = await new Promise(function(ok, fail) { reader.readEntries(ok, fail); });
        if (!batch.length) break;
        for (var e of batch) await readEntry(e, into);
      }
    }
  };

  // The lesson is the shallowest folder that holds the first chapter
  // ($yk.chp or $yk.bin, in any case); none when nothing is so named.
  var lessonRoot = function(files) {
    var best = null;
    files.forEach(function(f) {
      var base = f.path[f.path.length - 1].toLowerCase();
      if (base !== '$yk.chp' && base !== '$yk.bin') return;
      var dir = f.path.slice(0, -1);
      if (!best || dir.length < best.length) best = dir;
    });
    return best;
  };

  var removeTree = function(path) {
    var st;
    try { st = FS.lstat(path); } catch (e) { return; }
    if (FS.isDir(st.mode)) {
      FS.readdir(path).forEach(function(name) {
        if (name !== '.' && name !== '..') removeTree(path + '/' + name);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  };

  // Plays `files` as the lesson `name`, stopping the one playing first. A
  // folder with no first chapter is no lesson, as for the native player.
  var play = async function(files, name) {
    await page.ready;
    var root = lessonRoot(files);
    if (!root) {
      var refusal = new Error(name + ' holds no lesson: the player starts with $yk.chp or $yk.bin');
      refusal.whole = true;
      throw refusal;
    }
    if (page.playing) {
      QpHost.stop();
      await page.playing;
    }
    var dir = '/lessons/' + (++page.run);
    FS.chdir('/');
    removeTree('/lessons');
    FS.mkdirTree(dir);
    files.forEach(function(f) {
      var under = f.path.slice(0, root.length);
      if (under.join('/') !== root.join('/') || f.path.length === root.length) return;
      var rel = f.path.slice(root.length);
      if (rel.length > 1) FS.mkdirTree(dir + '/' + rel.slice(0, -1).join('/'));
      FS.writeFile(dir + '/' + rel.join('/'), f.bytes);
    });
    page.lessonFiles = files;
    page.lessonName = name;
    page.messages = [];
    page.notices = [];
    page.exitCode = null;
    page.state = 'playing';
    document.title = 'quillplay - ' + name;
    $('title').textContent = name;
    setMessage('');
    noticeLine.textContent = '';
    QpHost.reset();
    QpHost.setBlink(blinkModes[blinkSelect.value]);
    keys.focus({preventScroll: true});
    var run = Module.ccall('qp_play', 'number', ['string', 'number'], [dir, mouseModes[mouseSelect.value]],
                           {async: true});
    page.playing = run.then(function(code) {
      page.playing = null;
      if (code < 0) return;  // stopped for another lesson
      page.exitCode = code;
      page.state = 'ended';
      if (!page.messages.length) setMessage(code === 0 ? 'The lesson has ended.' : 'The lesson ended with status ' + code + '.');
    }, function(e) {
      page.playing = null;
      page.state = 'failed';
      setMessage('The player failed: ' + e, true);
    });
  };

  var fail = function(what, e) {
    page.state = 'failed';
    setMessage(e && e.whole ? e.message : what + ': ' + (e && e.message ? e.message : e), true);
  };

  var openBytes = async function(bytes, name) {
    if (!isZip(bytes)) throw new Error('not a .zip file');
    await play(await readZip(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)),
               name.replace(/\.zip$/i, ''));
  };

  // A lesson on this site, by its address relative to the page.
  var openUrl = async function(address) {
    var url;
    try { url = new URL(address, location.href); } catch (e) { throw new Error('not an address'); }
    if (url.origin !== location.origin) throw new Error('a lesson is taken from this site only');
    var response = await fetch(url, {credentials: 'same-origin'});
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    var length = Number(response.headers.get('Content-Length') || 0);
    if (length > kMaxLessonBytes) throw new Error('the lesson is larger than 256 MB');
    var bytes = new Uint8Array(await response.arrayBuffer());
    var name = decodeURIComponent(url.pathname.split('/').pop() || 'lesson');
    await openBytes(bytes, name);
  };

  $('open-zip').addEventListener('change', function(e) {
    var f = e.target.files[0];
    e.target.value = '';
    if (!f) return;
    f.arrayBuffer().then(function(b) { return openBytes(new Uint8Array(b), f.name); })
      .catch(function(err) { fail(f.name, err); });
  });
  $('open-folder').addEventListener('change', function(e) {
    var list = Array.from(e.target.files);
    e.target.value = '';
    if (!list.length) return;
    var name = (list[0].webkitRelativePath || list[0].name).split('/')[0];
    readFileList(list).then(function(files) { return play(files, name); })
      .catch(function(err) { fail(name, err); });
  });

  // Drag and drop: a folder, a .zip, or a lesson's loose files.
  document.addEventListener('dragover', function(e) {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', function(e) {
    if (!e.relatedTarget) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', function(e) {
    e.preventDefault();
    document.body.classList.remove('dragging');
    var items = Array.from(e.dataTransfer.items || []);
    var entries = items.map(function(i) { return i.webkitGetAsEntry && i.webkitGetAsEntry(); })
                       .filter(function(x) { return x; });
    var dropped = Array.from(e.dataTransfer.files || []);
    var name = entries.length ? entries[0].name : (dropped[0] ? dropped[0].name : 'lesson');
    (async function() {
      if (entries.length === 1 && entries[0].isFile && /\.zip$/i.test(entries[0].name) || !entries.length && dropped.length === 1) {
        var b = new Uint8Array(await dropped[0].arrayBuffer());
        return openBytes(b, dropped[0].name);
      }
      var found = [];
      for (var entry of entries) await readEntry(entry, found);
      var list = found.map(function(f) {
        Object.defineProperty(f, 'webkitRelativePath', {value: f.relativePath.replace(/^\//, '')});
        return f;
      });
      var files = await readFileList(list);
      return play(files, entries.length === 1 && entries[0].isDirectory ? name : 'lesson');
    })().catch(function(err) { fail(name, err); });
  });

  // --- Controls --------------------------------------------------------------

  blinkSelect.addEventListener('change', function() {
    store('blink', blinkSelect.value);
    if (typeof QpHost !== 'undefined') QpHost.setBlink(blinkModes[blinkSelect.value]);
    keys.focus({preventScroll: true});
  });
  muteBox.addEventListener('change', function() {
    store('mute', muteBox.checked ? 'yes' : 'no');
    if (typeof QpHost !== 'undefined') {
      QpHost.setMuted(muteBox.checked);
      if (!muteBox.checked) QpHost.startAudio();
    }
    keys.focus({preventScroll: true});
  });
  // The mouse is set up as a lesson starts: a change plays the lesson
  // again from its start.
  mouseSelect.addEventListener('change', function() {
    store('mouse', mouseSelect.value);
    if (page.lessonFiles) play(page.lessonFiles, page.lessonName).catch(function(err) { fail(page.lessonName, err); });
  });
  $('restart').addEventListener('click', function() {
    if (page.lessonFiles) play(page.lessonFiles, page.lessonName).catch(function(err) { fail(page.lessonName, err); });
  });
  // Browsers allow sound only after the reader's first key or click.
  var startAudio = function() {
    if (typeof QpHost !== 'undefined') QpHost.startAudio();
  };
  document.addEventListener('keydown', startAudio, true);
  document.addEventListener('pointerdown', startAudio, true);
  // Keys reach the player through the hidden text input; a click anywhere
  // on the stage gives it the focus again.
  stage.addEventListener('pointerdown', function() { keys.focus({preventScroll: true}); });

  // --- For tests ---------------------------------------------------------

  window.quillplay = {
    // The screen as the headless host's snapshot event has it.
    snapshot: function() { return QpHost.snapshot(); },
    status: function() {
      return {
        state: page.state,
        exitCode: page.exitCode,
        messages: page.messages.slice(),
        notices: page.notices.slice(),
        lesson: page.lessonName,
        run: page.run,
        waiting: typeof QpHost !== 'undefined' && QpHost.waiting,
        taken: typeof QpHost !== 'undefined' ? QpHost.taken : 0,
        queued: typeof QpHost !== 'undefined' ? QpHost.queue.length : 0,
        frames: typeof QpHost !== 'undefined' ? QpHost.frames : 0,
      };
    },
    stats: function() {
      return {firstFrameMs: QpHost.firstFrameMs, keyToFrameMs: QpHost.keyToFrame.slice()};
    },
    open: function(address) { return openUrl(address); },
  };

  // --- Start ---------------------------------------------------------------

  page.ready.then(function() {
    QpHost.attach(canvas, keys);
    QpHost.setMuted(muteBox.checked);
    QpHost.onNotice = function(text) {
      page.notices.push(text);
      noticeLine.textContent = text;
    };
    var lesson = params.get('lesson') || 'tour.zip';
    setMessage('Opening ' + lesson + '…');
    return openUrl(lesson).catch(function(err) { fail(lesson, err); });
  });
})();
