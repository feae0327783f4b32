// The page around the game: loads tavolin.js/.wasm with a loading bar,
// mounts the persistent writable folder, presents frames on the canvas,
// passes touches, the mouse, keys and visibility to the game, plays its
// sounds with Web Audio, lays out the host's cards, shares the saved picture
// and, with ?script=NAME, plays a runner script as fast as it can.
//
// Page options (query string):
//   trace=1        the runner's trace lines on the console
//   script=NAME    play scripts/NAME.script (NAME.script also accepted)
//   seed=N         the random seed           frame=WxH   frame size in pixels
//   start=SCENE    first scene class         banner=PCT  banner height (top:PCT, bottom:PCT)
//   tracking=ID    analytics tracking id     draw=every  composite every frame of a script
//   stats=1        keep per-frame timings in window.tavolin.stats
//   clock=manual   the game steps only when told, by window.tavolin.advance(N):
//                  N frames of the runner's fixed 1/60 s step, then the frame
//                  is presented (tests that play by touch, frame for frame)
//   pace=display   with script=: one frame of the script on each display
//                  frame, every one composited and presented (the benchmark)
// Once a script has run, window.tavolin.done is true and .exitStatus holds
// the headless runner's exit status for it; .trace holds the trace lines
// (with trace=1) and .shots the shots it wrote, by name.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const traceOn = params.get('trace') === '1';
  const scriptParam = params.get('script');
  const statsOn = params.get('stats') === '1';
  const manualClock = params.get('clock') === 'manual';
  // The game comes in two builds of the same code: with WebAssembly SIMD
  // (about 40% less work a frame, drawing mostly) for browsers that have it
  // (Chrome 91, Firefox 89, Safari 16.4 and later), and without for older
  // ones, such as iPads that stop at iPadOS 15. Both draw the same pixels.
  // The smallest module using a SIMD instruction tells them apart; ?simd=0
  // asks for the plain build.
  const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
                                     0, 65, 0, 253, 15, 253, 98, 11]);
  function hasSimd() {
    try {
      return params.get('simd') !== '0' && typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE);
    } catch (e) {
      return false;
    }
  }
  const displayPace = !!scriptParam && params.get('pace') === 'display';
  const canvas = document.getElementById('game');
  const stage = document.getElementById('stage');
  const cardsBox = document.getElementById('cards');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const statusText = document.getElementById('status');
  const noticeBox = document.getElementById('notice');
  const context2d = canvas.getContext('2d', { alpha: false });

  // emscripten's module object: the loaded tavolin.js fills it in; the
  // page's own hooks are set on it below, before the script is loaded.
  const Module = window.Module = {};
  // Which build is loaded: 'tavolin-simd' or 'tavolin' (see hasSimd).
  let gameBuild = 'tavolin';

  // What tests and curious people can look at.
  const page = window.tavolin = {
    trace: [], shots: {}, shared: [], stats: [], done: false, started: false, exitStatus: null,
    notices: [], storageErrors: 0, syncs: 0,
  };

  function notice(text, blocking) {
    page.notices.push(text);
    console.warn('tavolin: ' + text);
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    noticeBox.className = blocking ? 'blocking' : '';
    if (!blocking) setTimeout(() => { if (noticeBox.textContent === text) noticeBox.hidden = true; }, 6000);
  }

  // --- can this browser run it at all ----------------------------------------------
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    loading.hidden = true;
    notice('This browser cannot run WebAssembly, which Tavolin needs. Please open it in a current browser.', true);
    return;
  }
  if (location.protocol === 'file:') {
    loading.hidden = true;
    notice('Tavolin must be opened through a web server (scripts/play --web), not as a file.', true);
    return;
  }

  // --- layout: portrait 3:4, as large as the window allows, sharp on hi-dpi ----------
  let fixedFrame = null;
  const frameParam = /^(\d+)x(\d+)$/.exec(params.get('frame') || '');
  if (frameParam) fixedFrame = [Math.min(4096, +frameParam[1]), Math.min(4096, +frameParam[2])];
  else if (scriptParam) fixedFrame = [768, 1024];  // scripts play at the runner's frame size

  // Largest frame side drawn on high-density screens, in pixels; beyond it
  // compositing costs more than the eye gains.
  const MAX_FRAME_HEIGHT = 2048;

  function fit() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let h = vh, w = Math.round(h * 3 / 4);
    if (w > vw) { w = vw; h = Math.round(w * 4 / 3); }
    stage.style.width = w + 'px';
    stage.style.height = h + 'px';
    if (fixedFrame) return fixedFrame;
    const dpr = Math.min(window.devicePixelRatio || 1, MAX_FRAME_HEIGHT / h);
    return [Math.max(16, Math.round(w * dpr)), Math.max(16, Math.round(h * dpr))];
  }

  // --- sound -------------------------------------------------------------------------
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const audio = {
    ctx: null, effects: null, music: null, buffers: new Map(), pending: new Map(), channels: new Map(),
    musicState: null, volumes: { effects: 1, music: 1 }, warned: false,
    available() {
      if (!AudioContextClass && !this.warned) {
        this.warned = true;
        notice('This browser has no Web Audio: the game plays without sound.');
      }
      return !!AudioContextClass;
    },
    context() {
      if (!this.ctx && AudioContextClass) {
        try {
          this.ctx = new AudioContextClass();
          this.effects = this.ctx.createGain();
          this.music = this.ctx.createGain();
          this.effects.gain.value = this.volumes.effects;
          this.music.gain.value = this.volumes.music;
          this.effects.connect(this.ctx.destination);
          this.music.connect(this.ctx.destination);
        } catch (e) {
          if (!this.warned) notice('Sound is not available here: ' + e.message);
          this.warned = true;
          this.ctx = null;
        }
      }
      return this.ctx;
    },
    state() { return this.ctx ? this.ctx.state : 'none'; },
    unlock() {
      const ctx = this.context();
      if (ctx && ctx.state !== 'running') {
        ctx.resume().catch((e) => {
          if (!this.warned) notice('The browser keeps the sound off: ' + e.message);
          this.warned = true;
        });
      }
    },
    reset() {
      for (const id of [...this.channels.keys()]) this.stopChannel(id);
      this.stopMusic();
      this.buffers.clear();
      this.pending.clear();
    },
    load(handle, bytes, name) {
      const ctx = this.context();
      if (!ctx) return;
      const failed = () => {
        console.warn('tavolin: the sound "' + name + '" could not be decoded; it stays silent');
        this.pending.delete(handle);
        return null;
      };
      // The browser finds the format from the bytes, whatever the name says.
      // Older browsers answer only through callbacks, and some throw at once
      // on bytes they cannot read: neither may reach the game.
      let decoding;
      try {
        decoding = new Promise((resolve, reject) => {
          const p = ctx.decodeAudioData(bytes.buffer, resolve, reject);
          if (p && typeof p.then === 'function') p.then(resolve, reject);
        });
      } catch (e) {
        decoding = Promise.reject(e);
      }
      decoding = decoding.then((buffer) => {
        this.buffers.set(handle, buffer);
        this.pending.delete(handle);
        return buffer;
      }, failed);
      this.pending.set(handle, decoding);
    },
    unload(handle) { this.buffers.delete(handle); this.pending.delete(handle); },
    // Starts `buffer` on `gain` at `offset` seconds; returns the source.
    start(buffer, gain, loop, offset, onEnded) {
      const source = this.ctx.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      source.connect(gain);
      source.onended = onEnded;
      source.start(0, loop ? offset % buffer.duration : Math.min(offset, buffer.duration));
      return source;
    },
    whenLoaded(handle, then) {
      if (this.buffers.has(handle)) return then(this.buffers.get(handle));
      const p = this.pending.get(handle);
      if (p) p.then((buffer) => then(buffer));
      else then(null);
    },
    playEffect(id, handle, loop) {
      const ch = { handle, loop, source: null, started: 0, offset: 0, paused: false, ended: false };
      this.channels.set(id, ch);
      this.whenLoaded(handle, (buffer) => {
        if (ch.ended) return;
        if (!buffer || !this.ctx) { ch.ended = true; this.channels.delete(id); return; }
        ch.buffer = buffer;
        if (!ch.paused) this.run(id, ch);
      });
    },
    run(id, ch) {
      ch.started = this.ctx.currentTime - ch.offset;
      ch.source = this.start(ch.buffer, this.effects, ch.loop, ch.offset, () => {
        if (ch.source && !ch.paused) { ch.ended = true; this.channels.delete(id); }
      });
    },
    stopChannel(id) {
      const ch = this.channels.get(id);
      if (!ch) return;
      ch.ended = true;
      this.channels.delete(id);
      if (ch.source) { const s = ch.source; ch.source = null; try { s.stop(); } catch (e) { /* never started */ } }
    },
    pauseChannel(id) {
      const ch = this.channels.get(id);
      if (!ch || ch.paused) return;
      ch.paused = true;
      if (ch.source) {
        ch.offset = this.ctx.currentTime - ch.started;
        const s = ch.source; ch.source = null;
        try { s.stop(); } catch (e) { /* never started */ }
      }
    },
    resumeChannel(id) {
      const ch = this.channels.get(id);
      if (!ch || !ch.paused) return;
      ch.paused = false;
      if (ch.buffer) this.run(id, ch);
    },
    channelActive(id) { return this.channels.has(id); },
    setVolume(which, volume) {
      this.volumes[which] = volume;
      if (this[which]) this[which].gain.value = volume;
    },
    playMusic(handle, loop) {
      this.stopMusic();
      const m = this.musicState = { handle, loop, source: null, started: 0, offset: 0, paused: false, ended: false };
      this.whenLoaded(handle, (buffer) => {
        if (m !== this.musicState || !buffer || !this.ctx) { if (m === this.musicState) m.ended = true; return; }
        m.buffer = buffer;
        if (!m.paused) this.runMusic(m);
      });
    },
    runMusic(m) {
      m.started = this.ctx.currentTime - m.offset;
      m.source = this.start(m.buffer, this.music, m.loop, m.offset, () => {
        if (m.source && !m.paused) m.ended = true;
      });
    },
    stopMusic() {
      const m = this.musicState;
      this.musicState = null;
      if (m && m.source) { const s = m.source; m.source = null; try { s.stop(); } catch (e) { /* never started */ } }
    },
    pauseMusic() {
      const m = this.musicState;
      if (!m || m.paused) return;
      m.paused = true;
      if (m.source) {
        m.offset = this.ctx.currentTime - m.started;
        const s = m.source; m.source = null;
        try { s.stop(); } catch (e) { /* never started */ }
      }
    },
    resumeMusic() {
      const m = this.musicState;
      if (!m || !m.paused) return;
      m.paused = false;
      if (m.buffer) this.runMusic(m);
    },
    rewindMusic() {
      const m = this.musicState;
      if (!m) return;
      const wasPaused = m.paused;
      if (m.source) { const s = m.source; m.source = null; try { s.stop(); } catch (e) { /* never started */ } }
      m.offset = 0;
      m.ended = false;
      if (!wasPaused && m.buffer) this.runMusic(m);
    },
    musicActive() { return !!this.musicState && !this.musicState.ended; },
  };
  page.audio = audio;

  // --- the persistent writable folder --------------------------------------------------
  let syncing = false, syncAgain = false;
  function syncStorage() {
    if (!page.storageMounted) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    const synced = (err) => {
      syncing = false;
      page.syncs++;
      if (err) {
        page.storageErrors++;
        if (page.storageErrors === 1)
          notice('Your settings and pictures could not be saved on this device (storage full or refused); '
                 + 'they are kept until the page closes.');
      }
      if (syncAgain) { syncAgain = false; syncStorage(); }
    };
    try {
      Module.FS.syncfs(false, synced);
    } catch (e) {
      synced(e);
    }
  }
  page.syncStorage = syncStorage;

  // --- presenting -------------------------------------------------------------------
  let image = null, imagePtr = 0, imageBuffer = null;
  function present() {
    const w = Module._tavolin_frame_width(), h = Module._tavolin_frame_height();
    if (!w || !h) return 0;
    const t0 = performance.now();
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; image = null; }
    // The image views the game's own bytes, so nothing is copied before
    // putImageData; it is made again only when the bytes move (a new size,
    // or the wasm memory grown, which replaces its buffer).
    const ptr = Module._tavolin_pixels();
    const buffer = Module.HEAPU8.buffer;
    if (!image || image.width !== w || image.height !== h || imagePtr !== ptr || imageBuffer !== buffer) {
      image = new ImageData(new Uint8ClampedArray(buffer, ptr, w * h * 4), w, h);
      imagePtr = ptr;
      imageBuffer = buffer;
    }
    context2d.putImageData(image, 0, 0);
    return performance.now() - t0;
  }

  // `stepMs`: the whole call into the game, when it was measured.
  function record(presentMs, intervalMs, stepMs) {
    if (!statsOn) return;
    page.stats.push({ time: Module._tavolin_time(), logic: Module._tavolin_logic_ms(),
                      compositing: Module._tavolin_compositing_ms(), convert: Module._tavolin_convert_ms(),
                      present: presentMs, interval: intervalMs,
                      step: stepMs === undefined ? null : stepMs });
  }

  // --- cards ------------------------------------------------------------------------
  Module.tavolinCards = function (json) {
    let cards;
    try { cards = JSON.parse(json); } catch (e) { return; }
    page.cards = cards;
    cardsBox.textContent = '';
    for (const c of cards) {
      const el = document.createElement('div');
      el.className = 'card card-' + c.kind;
      el.style.left = c.left + '%';
      el.style.top = c.top + '%';
      el.style.width = c.width + '%';
      el.style.height = c.height + '%';
      el.style.background = c.background;
      el.style.color = c.ink;
      c.lines.forEach((line, i) => {
        const l = document.createElement('div');
        l.className = i === 0 ? 'title' : 'line';
        l.textContent = line;
        el.appendChild(l);
      });
      cardsBox.appendChild(el);
    }
  };

  // --- sharing the saved picture -----------------------------------------------------
  async function share() {
    let bytes;
    try { bytes = Module.FS.readFile('/data/Image_Save.png'); } catch (e) {
      notice('There is no saved picture to share.');
      return false;
    }
    const file = new File([bytes], 'Image_Save.png', { type: 'image/png' });
    page.shared.push({ name: file.name, type: file.type, size: file.size, bytes: Array.from(bytes.slice(0, 8)) });
    try {
      if (navigator.canShare && navigator.canShare({ files: [file] })) {
        await navigator.share({ files: [file], title: 'Tavolin' });
        page.sharedBy = 'share';
        return true;
      }
    } catch (e) {
      if (e && e.name === 'AbortError') return false;  // the child closed the sheet
      console.warn('tavolin: sharing failed (' + e.message + '); offering a download');
    }
    if (!navigator.canShare)
      console.info('tavolin: this browser cannot share files; the picture is offered as a download');
    const url = URL.createObjectURL(file);
    const a = document.createElement('a');
    a.href = url;
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    page.sharedBy = 'download';
    return true;
  }
  page.share = share;

  function afterStep() {
    if (Module._tavolin_take_storage_dirty()) syncStorage();
    if (Module._tavolin_take_share()) {
      if (scriptParam) {
        // A script checks the trace; the share sheet would wait for a person.
        share();
      } else {
        share().then((ok) => { if (ok) Module.ccall('tavolin_host_callback', null, ['string', 'string'],
                                                   ['saveShareCallback', '']); });
      }
    }
  }

  // --- input ------------------------------------------------------------------------
  const PHASE = { began: 0, moved: 1, ended: 2, cancelled: 3 };
  const MOUSE_ID = 0;
  const fingers = new Map();  // touch id -> [x, y] in frame pixels
  let touchBuffer = 0;

  function toFrame(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    return [(clientX - r.left) * canvas.width / r.width, (clientY - r.top) * canvas.height / r.height];
  }

  function sendTouches(phase, points) {
    if (!page.started || !points.length) return;
    if (!touchBuffer) touchBuffer = Module._malloc(32 * 3 * 4);
    const n = Math.min(points.length, 32);
    const f = new Float32Array(Module.HEAPU8.buffer, touchBuffer, n * 3);
    for (let i = 0; i < n; ++i) { f[3 * i] = points[i][0]; f[3 * i + 1] = points[i][1]; f[3 * i + 2] = points[i][2]; }
    Module._tavolin_touch(phase, touchBuffer, n);
  }

  function onTouch(event, phase) {
    event.preventDefault();
    audio.unlock();
    const points = [];
    for (const t of event.changedTouches) {
      // Touch ids count from 1; 0 is the mouse.
      const id = (t.identifier % 1000000) + 1;
      const [x, y] = toFrame(t.clientX, t.clientY);
      if (phase === PHASE.began) fingers.set(id, [x, y]);
      else if (!fingers.has(id)) continue;
      else if (phase === PHASE.moved) fingers.set(id, [x, y]);
      else fingers.delete(id);
      points.push([id, x, y]);
    }
    sendTouches(phase, points);
  }

  function onMouse(event, phase) {
    if (event.button !== 0 && phase !== PHASE.moved) return;
    event.preventDefault();
    audio.unlock();
    const [x, y] = toFrame(event.clientX, event.clientY);
    if (phase === PHASE.began) fingers.set(MOUSE_ID, [x, y]);
    else if (!fingers.has(MOUSE_ID)) return;
    else if (phase === PHASE.moved) fingers.set(MOUSE_ID, [x, y]);
    else fingers.delete(MOUSE_ID);
    sendTouches(phase, [[MOUSE_ID, x, y]]);
  }

  function cancelFingers() {
    const points = [...fingers].map(([id, [x, y]]) => [id, x, y]);
    fingers.clear();
    sendTouches(PHASE.cancelled, points);
  }

  function listenForInput() {
    const opts = { passive: false };
    canvas.addEventListener('touchstart', (e) => onTouch(e, PHASE.began), opts);
    canvas.addEventListener('touchmove', (e) => onTouch(e, PHASE.moved), opts);
    canvas.addEventListener('touchend', (e) => onTouch(e, PHASE.ended), opts);
    canvas.addEventListener('touchcancel', (e) => onTouch(e, PHASE.cancelled), opts);
    canvas.addEventListener('mousedown', (e) => onMouse(e, PHASE.began));
    window.addEventListener('mousemove', (e) => onMouse(e, PHASE.moved));
    window.addEventListener('mouseup', (e) => onMouse(e, PHASE.ended));
    // No zooming, scrolling, selecting or context menu while playing.
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    document.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('selectstart', (e) => e.preventDefault());
    document.addEventListener('dblclick', (e) => e.preventDefault());
    document.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, opts);
    window.addEventListener('keydown', (e) => {
      audio.unlock();
      if (e.key === 'Escape' || e.key === 'Backspace') {
        e.preventDefault();
        Module._tavolin_back();
      }
    });
    // The browser's back button or gesture is the game's Back key: the page
    // keeps one history entry of its own and puts it back each time.
    history.pushState({ tavolin: true }, '');
    window.addEventListener('popstate', () => {
      Module._tavolin_back();
      history.pushState({ tavolin: true }, '');
    });
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) {
        cancelFingers();
        Module._tavolin_background(1);
        if (audio.ctx) audio.ctx.suspend().catch(() => {});
        syncStorage();
      } else {
        Module._tavolin_background(0);
        if (audio.ctx) audio.ctx.resume().catch(() => {});
        last = null;
      }
    });
    window.addEventListener('pagehide', syncStorage);
    window.addEventListener('resize', () => {
      const [w, h] = fit();
      Module._tavolin_resize(w, h);
    });
  }

  // tavolin_start's flags (web/WebMain.cpp).
  const START_SOUND = 1, START_DRAW_EVERY_FRAME = 2, START_BANNER_AT_TOP = 4;

  // --- the loops --------------------------------------------------------------------
  let last = null;
  function interactiveFrame(now) {
    requestAnimationFrame(interactiveFrame);
    const interval = last === null ? 1000 / 60 : now - last;
    last = now;
    if (!document.hidden && !manualClock) {
      Module._tavolin_frame(interval / 1000);
      afterStep();
      record(present(), interval);
    }
  }

  // The manual clock: the same fixed step as a script, so that touches given
  // between steps land on the same frames as the runner's script lines.
  const FIXED_STEP = 1 / 60;
  page.advance = function (frames) {
    if (!page.started || !manualClock) return null;
    const n = Math.max(0, Math.min(100000, Math.floor(frames)));
    for (let i = 0; i < n; ++i) {
      Module._tavolin_frame(FIXED_STEP);
      afterStep();
    }
    record(present(), n * FIXED_STEP * 1000);
    return Module._tavolin_time();
  };

  // A script plays as fast as the page can step it, a slice at a time so
  // that the page stays alive; frames are shown between slices.
  const SLICE_MS = 40;
  const channel = new MessageChannel();
  function scriptSlice() {
    const t0 = performance.now();
    const more = Module._tavolin_play_script(SLICE_MS);
    afterStep();
    record(present(), performance.now() - t0);
    if (more === 1) { channel.port2.postMessage(0); return; }
    scriptDone();
  }
  channel.port1.onmessage = scriptSlice;

  function scriptDone() {
    page.exitStatus = Module._tavolin_exit_status();
    page.done = true;
    syncStorage();
    console.log('tavolin: script done at ' + Module._tavolin_time().toFixed(3));
  }

  // A script at the display's pace: each animation frame plays the script up
  // to its next frame (touches and other steps on the way), composites and
  // presents it, as a player's device would.
  let lastPaced = null;
  function pacedFrame(now) {
    const interval = lastPaced === null ? 1000 / 60 : now - lastPaced;
    lastPaced = now;
    const t0 = performance.now();
    const before = Module._tavolin_time();
    let more;
    do more = Module._tavolin_play_script(0); while (more === 1 && Module._tavolin_time() === before);
    const stepMs = performance.now() - t0;
    afterStep();
    record(present(), interval, stepMs);
    if (more === 1) requestAnimationFrame(pacedFrame);
    else scriptDone();
  }

  async function fetchScript(name) {
    const file = name.endsWith('.script') ? name : name + '.script';
    if (!/^[A-Za-z0-9_.-]+$/.test(file)) throw new Error('a script name has letters, digits, "_", "-" and "." only');
    const response = await fetch('scripts/' + file);
    if (!response.ok) throw new Error('no script named "' + file + '" on this site (' + response.status + ')');
    return [file, await response.text()];
  }

  async function start() {
    let scriptName = '', scriptText = '';
    if (scriptParam) {
      try {
        [scriptName, scriptText] = await fetchScript(scriptParam);
      } catch (e) {
        notice(e.message, true);
        page.exitStatus = 2;
        page.done = true;
        return;
      }
    }
    const [w, h] = fit();
    const seed = /^\d+$/.test(params.get('seed') || '') ? Math.min(+params.get('seed'), 2147483647) : -1;
    // banner=PCT or banner=top:PCT / bottom:PCT, as the runner's --banner.
    const bannerParam = /^(?:(top|bottom):)?(\d{1,3})$/.exec(params.get('banner') || '');
    const banner = bannerParam ? Math.min(+bannerParam[2], 100) : -1;
    const flags = (scriptParam ? 0 : START_SOUND) | (params.get('draw') === 'every' ? START_DRAW_EVERY_FRAME : 0)
                | (bannerParam && bannerParam[1] === 'top' ? START_BANNER_AT_TOP : 0);
    const status = Module.ccall('tavolin_start', 'number',
      ['number', 'number', 'number', 'string', 'string', 'number', 'number', 'string', 'number', 'string'],
      [w, h, traceOn ? 1 : 0, scriptText, scriptName, seed, flags, params.get('start') || '', banner,
       params.get('tracking') || '']);
    if (status !== 0) {
      const message = Module.UTF8ToString(Module._tavolin_error());
      console.error(message);
      notice(message, true);
      page.exitStatus = status;
      page.done = true;
      return;
    }
    page.started = true;
    loading.hidden = true;
    afterStep();
    present();
    listenForInput();
    if (displayPace) requestAnimationFrame(pacedFrame);
    else if (scriptParam) channel.port2.postMessage(0);
    else requestAnimationFrame(interactiveFrame);
  }

  // --- loading ----------------------------------------------------------------------
  function setProgress(fraction, text) {
    progress.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) statusText.textContent = text;
  }

  Object.assign(Module, {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    tavolinTrace(line) { page.trace.push(line); console.log(line); },
    tavolinShot(name) {
      try { page.shots[name] = Module.FS.readFile('/shots/' + name); } catch (e) { /* traced as failed */ }
    },
    tavolinAudio: audio,
    setStatus(text) {
      // "Downloading data... (received/total)"
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) setProgress(+m[1] / +m[2], 'Loading the game… ' + Math.round(100 * m[1] / m[2]) + '%');
      else if (text) statusText.textContent = text;
    },
    monitorRunDependencies(left) { if (left === 0) setProgress(1, 'Starting…'); },
    onAbort(what) {
      page.exitStatus = page.exitStatus === null ? 1 : page.exitStatus;
      notice('The game stopped (' + what + '). If ' + gameBuild + '.wasm is missing or damaged, reloading the page ' +
             'may help.', true);
    },
    tavolinReady() {
      // The writable folder lives in the browser's storage (IndexedDB); it is
      // read back before the game starts, so the store sees its old values.
      const FS = Module.FS;
      try { FS.mkdir('/data'); } catch (e) { /* already there */ }
      try {
        FS.mount(Module.IDBFS || IDBFS, {}, '/data');
      } catch (e) {
        notice('Saved settings are not available here (' + e.message + ').');
        start();
        return;
      }
      const populated = (err) => {
        if (err) {
          notice('Saved settings could not be read (storage refused): the game starts fresh, and what is set now '
                 + 'is kept only until the page closes.');
        } else {
          page.storageMounted = true;
        }
        start();
      };
      try {
        FS.syncfs(true, populated);
      } catch (e) {
        populated(e);
      }
    },
  });


  // The pictures and sounds (tavolin.data) are fetched here rather than by
  // tavolin.js, so that the loading bar shows their progress and a missing
  // or damaged file is said in the page: the game then starts without them
  // (every picture and sound is logged as unreadable and left empty), as it
  // does natively on a missing asset.
  let packageData = null, packageProblem = null;
  Module.getPreloadedPackage = (name, size) => {
    let data = packageData;
    packageData = null;
    if (!packageProblem && data && data.byteLength !== size)
      packageProblem = 'tavolin.data has ' + data.byteLength + ' bytes where ' + size + ' were expected';
    if (packageProblem) {
      notice('The game\'s pictures and sounds could not be loaded (' + packageProblem + '); '
             + 'it starts without them. Reload the page to try again.');
      const whole = new Uint8Array(size);
      if (data) whole.set(new Uint8Array(data, 0, Math.min(size, data.byteLength)));
      data = whole.buffer;
    }
    return data;
  };

  async function fetchPackage() {
    try {
      const response = await fetch('tavolin.data');
      if (!response.ok) throw new Error('the server answered ' + response.status);
      // Content-Length counts the bytes on the wire: a server that
      // compresses sends fewer than arrive, so it only drives the bar. The
      // size that counts is the one tavolin.js expects, checked above.
      const total = +response.headers.get('Content-Length') || 0;
      if (!response.body) return await response.arrayBuffer();
      const reader = response.body.getReader();
      const chunks = [];
      let loaded = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        loaded += value.length;
        if (total) {
          const percent = Math.min(100, Math.round(100 * loaded / total));
          setProgress(loaded / total, 'Loading the game… ' + percent + '%');
        }
      }
      const whole = new Uint8Array(loaded);
      let at = 0;
      for (const c of chunks) { whole.set(c, at); at += c.length; }
      return whole.buffer;
    } catch (e) {
      packageProblem = e.message;
      return null;
    }
  }

  // Each build's loader asks for "tavolin.wasm" by the name it was linked
  // with; the SIMD build's file is tavolin-simd.wasm.
  Module.locateFile = (file, prefix) => (file.endsWith('.wasm') ? gameBuild + '.wasm' : prefix + file);
  function loadGame(build) {
    gameBuild = build;
    page.build = build;
    const loader = document.createElement('script');
    loader.src = build + '.js';
    loader.onerror = () => {
      loader.remove();
      // A site without the SIMD build (or a cache that lost it) still has the plain one.
      if (build !== 'tavolin') loadGame('tavolin');
      else notice('The game could not be loaded (tavolin.js is missing).', true);
    };
    document.body.appendChild(loader);
  }
  fetchPackage().then((data) => {
    packageData = data;
    loadGame(hasSimd() ? 'tavolin-simd' : 'tavolin');
  });

  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('tavolin: offline play is off: ' + e.message));
  }
})();
