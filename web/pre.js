// Runs before the game starts: its arguments, the saved progress loaded from the
// browser's persistent storage, and the page's view of the running game (window.giantfall).
(function () {
  'use strict';

  // The store lives in /persist, a folder mirrored to IndexedDB. Options a player or a
  // test may set from the address: ?seed=3&scene=GAME&cohort=Timer&ads=simulated&render-scale=0.5
  var args = ['--save-dir', '/persist/giantfall'];
  try {
    var q = new URLSearchParams(window.location.search);
    ['seed', 'scene', 'cohort', 'ads', 'render-scale'].forEach(function (k) {
      if (q.has(k)) args.push('--' + k, q.get(k));
    });
    // ?record=1: the run is recorded for a bug report; the settings page offers the file.
    if (q.get('record') === '1') args.push('--record', '/tmp/giantfall.replay');
  } catch (e) {}
  Module['arguments'] = (Module['arguments'] || []).concat(args);

  var page = window.giantfall = window.giantfall || {};
  var sync = { busy: false, again: false, waiters: [] };
  page.storeSyncs = 0;
  page.storeError = null;

  // One tab at a time plays on the saved progress: two would each write their own copy and
  // the last one closed would win. The tab holds a lock for its life (the Web Locks API; a
  // heartbeat in localStorage where there is none); a second tab says the game is open in
  // another tab and starts once that one is closed. The store is read only under the lock,
  // so the second tab reads what the first one saved.
  var LOCK = 'giantfall-save';
  function elsewhere(on) {
    page.elsewhere = on;
    var s = document.getElementById('status');
    var bar = document.querySelector('#loading .bar');
    if (s) {
      s.textContent = on ? 'GIANTFALL IS OPEN IN ANOTHER TAB' : 'GIANTFALL';
      s.style.textAlign = 'center';
      s.style.padding = '0 24px';
    }
    if (bar) bar.style.visibility = on ? 'hidden' : '';
  }
  function withSaveLock(start) {
    var waiting = setTimeout(function () { elsewhere(true); }, 1500);  // a reload's old page lets go first
    function granted() {
      clearTimeout(waiting);
      if (page.elsewhere) elsewhere(false);
      start();
    }
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(LOCK, function () {
        granted();
        return new Promise(function () {});  // held until the page goes away
      }).catch(function (e) {
        console.warn('giantfall: no tab lock (' + e + ')');
        granted();
      });
      return;
    }
    var me = Math.random().toString(36).slice(2);
    var beat = function () {
      try { localStorage.setItem(LOCK, JSON.stringify({ id: me, t: Date.now() })); } catch (e) {}
    };
    var free = function () {
      try {
        var v = JSON.parse(localStorage.getItem(LOCK) || 'null');
        return !v || v.id === me || Date.now() - v.t > 3000;
      } catch (e) { return true; }
    };
    var tryTake = function () {
      if (!free()) return setTimeout(tryTake, 1000);
      beat();
      setInterval(beat, 1000);
      window.addEventListener('pagehide', function () {
        try { if (free()) localStorage.removeItem(LOCK); } catch (e) {}
      });
      granted();
    };
    tryTake();
  }

  // The saved progress is read from the browser's storage while the code and the content
  // are still coming (preInit runs as this script is run; preRun would wait for both).
  Module['preInit'] = [].concat(Module['preInit'] || []);
  Module['preInit'].push(function () {
    FS.mkdir('/persist');
    FS.mount(IDBFS, {}, '/persist');
    addRunDependency('giantfall-store');
    withSaveLock(function () {
      FS.syncfs(true, function (err) {
        if (err) {
          page.storeError = String(err);
          console.warn('giantfall: saved progress could not be read from this browser (' + err + ')');
        }
        removeRunDependency('giantfall-store');
      });
    });
  });

  // Called by the game after each durable write; one copy at a time, the last request
  // always followed by a copy that includes it.
  Module.gfSyncStore = function () {
    if (sync.busy) {
      sync.again = true;
      return;
    }
    sync.busy = true;
    FS.syncfs(false, function (err) {
      sync.busy = false;
      page.storeSyncs++;
      if (err) {
        page.storeError = String(err);
        console.warn('giantfall: saved progress could not be written to this browser (' + err + ')');
      }
      if (sync.again) {
        sync.again = false;
        Module.gfSyncStore();
        return;
      }
      var w = sync.waiters;
      sync.waiters = [];
      w.forEach(function (f) { f(); });
    });
  };
  // Resolves once every write made so far is in persistent storage.
  page.storeSettled = function () {
    return new Promise(function (resolve) {
      if (!sync.busy) resolve();
      else sync.waiters.push(resolve);
    });
  };
  window.addEventListener('pagehide', function () { Module.gfSyncStore(); });

  var firstFrame;
  page.firstFrame = new Promise(function (resolve) { firstFrame = resolve; });
  // Called by the game once it has drawn its first frame. The time is taken at the browser's
  // next frame, once that picture has gone to the screen (as bench/web/trivial.html does).
  Module.gfFirstFrame = function () {
    var l = document.getElementById('loading');
    if (l) l.style.display = 'none';
    requestAnimationFrame(function () {
      page.firstFrameMs = performance.now();
      console.log('giantfall: first frame at ' + page.firstFrameMs.toFixed(0) + ' ms');
      firstFrame(page.firstFrameMs);
    });
  };

  Module['onRuntimeInitialized'] = function () {
    page.frames = Module.cwrap('gf_web_frames', 'number', []);
    page.presses = Module.cwrap('gf_web_primary_presses', 'number', []);
    var lastPress = Module.cwrap('gf_web_last_press', 'number', ['number']);
    page.lastPress = function () { return [lastPress(0), lastPress(1)]; };
    var pointer = Module.cwrap('gf_web_pointer', 'number', ['number']);
    page.pointer = function () { return { x: pointer(0), y: pointer(1), held: pointer(2) === 1 }; };
    page.scene = Module.cwrap('gf_web_scene', 'string', []);
    page.renderScale = Module.cwrap('gf_web_render_scale', 'number', []);
    var position = Module.cwrap('gf_web_position', 'number', ['string', 'number']);
    page.position = function (name) { return [position(name, 0), position(name, 1), position(name, 2)]; };
    page.store = {
      getInt: Module.cwrap('gf_web_store_get_int', 'number', ['string', 'number']),
      setInt: Module.cwrap('gf_web_store_set_int', null, ['string', 'number']),
      has: function (k) { return Module.ccall('gf_web_store_has', 'number', ['string'], [k]) === 1; },
      getFloat: Module.cwrap('gf_web_store_get_float', 'number', ['string'])
    };
  };
})();
