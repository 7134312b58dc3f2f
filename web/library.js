// The browser backend's JavaScript half, linked into the game's module
// (emcc --js-library): the yields of the game's one flow, the canvas, the
// fullscreen, the audio output and the writing of the player's files to
// IndexedDB. The C++ half calls these by name (web/*.cpp).

mergeInto(LibraryManager.library, {
  // ------------------------------------------------------------ yields

  // Suspends the game (asyncify) until the browser's next animation frame.
  // The time the game ran since it last woke is kept for the measuring
  // script (Module.mvBusy, milliseconds per frame).
  mv_web_wait_frame__deps: ['$Asyncify', '$mvWeb'],
  mv_web_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      mvWeb.noteBusy();
      requestAnimationFrame(function() {
        mvWeb.wokeAt = performance.now();
        wakeUp();
      });
    });
  },

  // Suspends the game for `ms` milliseconds (0: just let the browser run).
  mv_web_wait_time__deps: ['$Asyncify', '$mvWeb'],
  mv_web_wait_time: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      mvWeb.noteBusy();
      setTimeout(function() {
        mvWeb.wokeAt = performance.now();
        wakeUp();
      }, ms);
    });
  },

  $mvWeb: {
    wokeAt: 0,
    noteBusy: function() {
      if (mvWeb.wokeAt > 0) {
        var busy = Module['mvBusy'] || (Module['mvBusy'] = []);
        if (busy.length < 200000) busy.push(performance.now() - mvWeb.wokeAt);
      }
      mvWeb.wokeAt = 0;
    },
    source: null,   // a canvas of the picture's own size
    sourceContext: null,
    view: null,     // the page's canvas
    viewContext: null,
    shownWidth: 0,
    shownHeight: 0,
    // The view's backing store is the picture scaled up by whole numbers
    // (nearest neighbour: every picture pixel the same block of pixels),
    // the smallest such size at least as large as the canvas on the screen;
    // the browser then scales that down smoothly to the 4:3 box. Sharp,
    // even pixels at any size, as the desktop's "smooth pixel scaling".
    fit: function() {
      var view = mvWeb.view;
      if (!view || mvWeb.shownWidth === 0) return;
      var box = view.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var kx = Math.max(1, Math.ceil(box.width * ratio / mvWeb.shownWidth));
      var ky = Math.max(1, Math.ceil(box.height * ratio / mvWeb.shownHeight));
      var w = mvWeb.shownWidth * kx, h = mvWeb.shownHeight * ky;
      if (view.width !== w || view.height !== h) {
        view.width = w;
        view.height = h;
      }
      mvWeb.viewContext.imageSmoothingEnabled = false;
      mvWeb.viewContext.drawImage(mvWeb.source, 0, 0, w, h);
    },
    // Audio: a ScriptProcessorNode that asks the game for each block.
    audio: null,
    processor: null,
    audioFrames: 2048,
    audioBusy: 0,   // milliseconds spent filling, for the measuring script
    audioBlocks: 0,
    // Writing the player's files to IndexedDB: one sync at a time, and one
    // more after it when a write came in meanwhile.
    syncing: false,
    syncAgain: false,
    sync: function() {
      if (mvWeb.syncing) {
        mvWeb.syncAgain = true;
        return;
      }
      mvWeb.syncing = true;
      FS.syncfs(false, function(error) {
        mvWeb.syncing = false;
        if (error) console.error('morvelin: the saved files could not be written: ' + error);
        Module['mvSyncs'] = (Module['mvSyncs'] || 0) + 1;
        if (mvWeb.syncAgain) {
          mvWeb.syncAgain = false;
          mvWeb.sync();
        } else if (Module['onFilesSaved']) {
          Module['onFilesSaved']();
        }
      });
    },
  },

  // ------------------------------------------------------------ picture

  // `width` x `height` RGBA pixels at `pixels` onto the page's canvas.
  mv_web_show__deps: ['$mvWeb'],
  mv_web_show: function(pixels, width, height) {
    if (!mvWeb.view) {
      mvWeb.view = document.getElementById('screen');
      mvWeb.viewContext = mvWeb.view.getContext('2d', {alpha: false});
      mvWeb.source = document.createElement('canvas');
      mvWeb.sourceContext = mvWeb.source.getContext('2d', {alpha: false});
      window.addEventListener('resize', mvWeb.fit);
      document.addEventListener('fullscreenchange', mvWeb.fit);
      if (window.ResizeObserver) new ResizeObserver(mvWeb.fit).observe(mvWeb.view);
    }
    if (mvWeb.source.width !== width || mvWeb.source.height !== height) {
      mvWeb.source.width = width;
      mvWeb.source.height = height;
    }
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    mvWeb.sourceContext.putImageData(new ImageData(bytes, width, height), 0, 0);
    mvWeb.shownWidth = width;
    mvWeb.shownHeight = height;
    mvWeb.fit();
    if (!Module['mvFirstFrame']) {
      Module['mvFirstFrame'] = performance.now();
      if (Module['onFirstFrame']) Module['onFirstFrame']();
    }
  },

  // Fullscreen on or off for the page's stage (the canvas and its black
  // surround).
  mv_web_toggle_fullscreen: function() {
    var stage = document.getElementById('stage') || document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function() {});
    }
  },

  // ------------------------------------------------------------ audio

  // Opens the page's audio output (suspended until the first key); the
  // mixing rate, 0 when the browser has no Web Audio.
  mv_web_audio_open__deps: ['$mvWeb'],
  mv_web_audio_open: function() {
    if (mvWeb.audio) return mvWeb.audio.sampleRate;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    try {
      mvWeb.audio = new Context({sampleRate: 44100});
    } catch (e) {
      mvWeb.audio = new Context();
    }
    var processor = mvWeb.audio.createScriptProcessor(mvWeb.audioFrames, 0, 2);
    processor.onaudioprocess = function(event) {
      var left = event.outputBuffer.getChannelData(0);
      var right = event.outputBuffer.getChannelData(1);
      var frames = left.length;
      var began = performance.now();
      var at = Module['_WebAudioFill'](frames);
      mvWeb.audioBusy += performance.now() - began;
      mvWeb.audioBlocks += 1;
      Module['mvAudioBusy'] = mvWeb.audioBusy;
      Module['mvAudioBlocks'] = mvWeb.audioBlocks;
      if (at === 0) {
        left.fill(0);
        right.fill(0);
        return;
      }
      var samples = HEAP16.subarray(at >> 1, (at >> 1) + frames * 2);
      for (var i = 0; i < frames; i++) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
    };
    processor.connect(mvWeb.audio.destination);
    mvWeb.processor = processor;
    return mvWeb.audio.sampleRate;
  },

  // After a key: browsers start a page's audio only after the player did
  // something.
  mv_web_audio_resume__deps: ['$mvWeb'],
  mv_web_audio_resume: function() {
    if (mvWeb.audio && mvWeb.audio.state === 'suspended') mvWeb.audio.resume().catch(function() {});
  },

  // ------------------------------------------------------------ files

  mv_web_sync_files__deps: ['$mvWeb'],
  mv_web_sync_files: function() { mvWeb.sync(); },

  // One line for the browser's console (standard output and error have no
  // terminal here).
  mv_web_console: function(text, error) {
    var line = UTF8ToString(text);
    if (error) {
      console.error(line);
    } else {
      console.log(line);
    }
    if (Module['onLine']) Module['onLine'](line, !!error);
  },
});
