// The browser half of the web platform (web_imports.h): the imports of the
// program, run in its worker. The state they share lives in worker_pre.js.
// The imports that wait suspend the program through Asyncify and wake it
// when the browser has answered; each returns Asyncify's handleSleep first
// thing, the form in which the build (CMakeLists.txt) finds them.
mergeInto(LibraryManager.library, {
  web_monochrome: function () {
    return quorvalen.monochrome ? 1 : 0;
  },

  web_code_page: function (codePoints) {
    const first = codePoints >> 2;
    postMessage({ type: 'code-page', points: Array.from(HEAPU32.subarray(first, first + 256)) });
  },

  web_show_screen: function (cells, row, col, mode, bells, waiting) {
    const bytes = HEAPU8.slice(cells, cells + quorvalen.CELL_BYTES);
    postMessage({ type: 'screen', cells: bytes, row: row, col: col, mode: mode, bells: bells,
                  waiting: waiting !== 0 }, [bytes.buffer]);
  },

  web_key_count: function () {
    return quorvalen.keyCount();
  },
  web_peek_key: function () {
    return quorvalen.peekKey();
  },
  web_take_key: function () {
    return quorvalen.takeKey();
  },
  web_wait_input: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      quorvalen.waitForInput(timeoutMs, wakeUp);
    });
  },
  web_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      quorvalen.yieldOnce(wakeUp);
    });
  },

  web_clock: function () {
    const now = new Date();
    return (now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) |
           Math.floor(now.getMilliseconds() / 10);
  },

  web_free_bytes: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      quorvalen.answer(quorvalen.freeBytes(), wakeUp, quorvalen.UNKNOWN_SPACE);
    });
  },
  web_open_file: function (name, create) {
    return Asyncify.handleSleep(function (wakeUp) {
      quorvalen.answer(quorvalen.openFile(UTF8ToString(name), create !== 0), wakeUp,
                       quorvalen.STORAGE_FAILED);
    });
  },
  web_read_file: function (handle, buffer, count, at) {
    return quorvalen.transfer(handle, function (file) {
      return file.read(HEAPU8.subarray(buffer, buffer + count), { at: at });
    });
  },
  web_write_file: function (handle, buffer, count, at, flush) {
    return quorvalen.transfer(handle, function (file) {
      const written = file.write(HEAPU8.subarray(buffer, buffer + count), { at: at });
      if (flush) file.flush();
      return written;
    });
  },
  web_close_file: function (handle) {
    quorvalen.closeFile(handle);
  },
  web_close_all_files: function () {
    quorvalen.closeAllFiles();
  },
  web_delete_file: function (name) {
    return Asyncify.handleSleep(function (wakeUp) {
      quorvalen.answer(quorvalen.deleteFile(UTF8ToString(name)), wakeUp, quorvalen.STORAGE_FAILED);
    });
  },

  web_end: function (code) {
    return Asyncify.handleSleep(function () {
      postMessage({ type: 'exit', code: code });
    });
  },
});
