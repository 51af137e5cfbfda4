// The worker's side of the page: keys from the page, the waits of the
// program, and the origin-private storage that stands for drive C. The
// imports in web_library.js use what this sets up.
const quorvalen = (function () {
  // The keys typed and not yet taken, each the codes of one keystroke (one
  // code, or 0 and a scan code). The PC's BIOS buffer holds 15 keystrokes;
  // a key that finds it full is dropped with a beep.
  const KEY_ROOM = 15;
  const keys = [];
  // Pasted keystrokes, typed into the buffer as the program makes room.
  const pasted = [];
  let wakeInput = null;
  let inputTimer = 0;
  const channel = new MessageChannel();
  let wakeYield = null;
  channel.port1.onmessage = function () {
    const wake = wakeYield;
    wakeYield = null;
    if (wake) wake(0);
  };

  // Open files by handle number, each with the release of its lock; 0 is
  // never a handle.
  const files = [null];
  // How long an open waits for the lock of a file that another tab holds
  // for a moment (while it deletes a file left behind at its start).
  const LOCK_WAIT_MS = 500;

  // The storage's failures as WebFileError of web_drives.h numbers them
  // (the build writes the enum out as the WebFileError object).
  function errorCode(error) {
    switch (error && error.name) {
      case 'NotFoundError': return WebFileError.WEB_NOT_FOUND;
      case 'NoModificationAllowedError': return WebFileError.WEB_IN_USE;
      case 'InvalidModificationError': return WebFileError.WEB_IN_USE;
      case 'QuotaExceededError': return WebFileError.WEB_FULL;
      case 'SecurityError': return WebFileError.WEB_NO_STORAGE;
      case 'TypeError': return WebFileError.WEB_BAD_NAME;
      default: return WebFileError.WEB_STORAGE_ERROR;
    }
  }

  // Holds the tab's lock on a file's name, so that no other tab deletes the
  // file while this one uses it. Resolves to the lock's release, or to null
  // when another tab kept it (for waitMs, or at all when waitMs is 0).
  // Without Web Locks the access handle's own exclusivity is all there is.
  function lockFile(name, waitMs) {
    if (!self.navigator.locks) return Promise.resolve(function () {});
    return new Promise(function (resolve) {
      const options = waitMs > 0 && self.AbortSignal && AbortSignal.timeout
        ? { signal: AbortSignal.timeout(waitMs) } : { ifAvailable: true };
      self.navigator.locks.request('file ' + name, options, function (lock) {
        if (!lock) {
          resolve(null);
          return undefined;
        }
        return new Promise(function (release) { resolve(release); });
      }).catch(function () { resolve(null); });
    });
  }

  // A file's access handle is synchronous when its methods return their
  // results: older browsers' handles return Promises, which the program's
  // transfers cannot wait for. Found out on a file of this tab's own.
  async function handlesAreSynchronous(root) {
    const name = 'probe ' + Math.random().toString(36).slice(2);
    try {
      const entry = await root.getFileHandle(name, { create: true });
      const file = await entry.createSyncAccessHandle();
      const size = file.getSize();
      await file.close();
      return typeof size === 'number';
    } finally {
      await root.removeEntry(name).catch(function () {});
    }
  }

  // A file that a tab left behind (closed or reloaded in the middle of a
  // disk pass) is deleted, unless another tab holds it: its lock, or an
  // access handle on it, which no other handle can share.
  async function deleteLeftFiles(root) {
    // By hand: the build's JavaScript minifier does not know for await.
    const names = [];
    const entries = root.values();
    for (let step = await entries.next(); !step.done; step = await entries.next())
      if (step.value.kind === 'file') names.push(step.value.name);
    for (const name of names) {
      const release = await lockFile(name, 0);
      if (!release) continue;
      try {
        const entry = await root.getFileHandle(name);
        const file = await entry.createSyncAccessHandle();
        file.close();
        await root.removeEntry(name);
      } catch (error) {
        // Held by another tab, or gone already: it stays as it is.
      } finally {
        release();
      }
    }
  }

  // The storage as drive C, found out once at the start: { root }, or
  // { reason } why there is none, which the page shows.
  async function openStorage() {
    if (!self.isSecureContext) return { reason: 'insecure' };
    if (!self.navigator.storage || !self.navigator.storage.getDirectory) return { reason: 'none' };
    let root;
    try {
      root = await self.navigator.storage.getDirectory();
    } catch (error) {
      return { reason: 'refused' };
    }
    if (!self.FileSystemFileHandle || !FileSystemFileHandle.prototype.createSyncAccessHandle)
      return { reason: 'no-sync-handles' };
    try {
      if (!(await handlesAreSynchronous(root))) return { reason: 'async-handles' };
    } catch (error) {
      return { reason: 'refused' };
    }
    try {
      await deleteLeftFiles(root);
    } catch (error) {
      // The files left behind stay, as those of another tab do; the drive
      // is there, and its own calls say how it fails.
    }
    return { root: root };
  }
  const storage = openStorage();
  storage.then(function (found) {
    if (found.reason) postMessage({ type: 'drive', reason: found.reason });
  });

  function wakeWaiter() {
    const wake = wakeInput;
    if (!wake) return;
    wakeInput = null;
    clearTimeout(inputTimer);
    wake(0);
  }

  function typeKey(codes) {
    if (keys.length < KEY_ROOM) keys.push(codes.slice());
    else postMessage({ type: 'full' });
  }

  function typePasted() {
    while (keys.length < KEY_ROOM && pasted.length > 0) keys.push(pasted.shift());
  }

  // A promise that failed with nobody waiting for it leaves the program
  // waiting for ever: the page ends the run and says why (and so the
  // browser need not report it again).
  self.addEventListener('unhandledrejection', function (event) {
    event.preventDefault();
    const reason = event.reason;
    postMessage({ type: 'error', message: String(reason && reason.message ? reason.message : reason) });
  });

  self.onmessage = function (event) {
    const message = event.data;
    if (message.type === 'keys') {
      for (const codes of message.keys) typeKey(codes);
    } else if (message.type === 'paste') {
      for (const codes of message.keys) pasted.push(codes.slice());
      typePasted();
    } else if (message.type === 'break') {
      // Ctrl-Break empties the buffer and leaves the break in it, as the
      // PC's keyboard handler does: it gets through a full buffer.
      keys.length = 0;
      pasted.length = 0;
      keys.push([3]);
    }
    wakeWaiter();
  };

  return {
    CELL_BYTES: 80 * 25 * 2,
    monochrome: new URLSearchParams(self.location.search).has('mono'),

    keyCount: function () {
      return keys.length;
    },
    peekKey: function () {
      return keys.length > 0 ? keys[0][0] : -1;
    },
    takeKey: function () {
      if (keys.length === 0) return -1;
      const code = keys[0].shift();
      if (keys[0].length === 0) {
        keys.shift();
        typePasted();
      }
      return code;
    },

    waitForInput: function (timeoutMs, wake) {
      if (keys.length > 0) {
        wake(0);
        return;
      }
      wakeInput = wake;
      if (timeoutMs >= 0) inputTimer = setTimeout(wakeWaiter, timeoutMs);
    },

    // A message to itself: the messages queued before it are taken first.
    // Unlike a timer it is not held back when the program yields often.
    yieldOnce: function (wake) {
      wakeYield = wake;
      channel.port2.postMessage(0);
    },

    // Wakes the program with what the promise gives, or with failure when
    // it fails: a wait that no answer ends would hold the program for ever.
    answer: function (promise, wake, failure) {
      promise.then(wake, function () {
        wake(failure);
      });
    },
    // A free space that is not known, and the storage's error.
    UNKNOWN_SPACE: -1,
    STORAGE_FAILED: -WebFileError.WEB_STORAGE_ERROR,

    freeBytes: async function () {
      const found = await storage;
      if (!found.root) return -1;
      try {
        const estimate = await self.navigator.storage.estimate();
        return Math.max(0, estimate.quota - estimate.usage);
      } catch (error) {
        return -1;
      }
    },

    openFile: async function (name, create) {
      const found = await storage;
      if (!found.root) return -WebFileError.WEB_NO_STORAGE;
      const release = await lockFile(name, LOCK_WAIT_MS);
      if (!release) return -WebFileError.WEB_IN_USE;
      try {
        const entry = await found.root.getFileHandle(name, { create: create });
        const file = await entry.createSyncAccessHandle();
        if (create) file.truncate(0);
        let handle = files.indexOf(null, 1);
        if (handle < 0) handle = files.push(null) - 1;
        files[handle] = { file: file, release: release };
        return handle;
      } catch (error) {
        release();
        return -errorCode(error);
      }
    },

    transfer: function (handle, move) {
      const open = files[handle];
      if (!open) return -WebFileError.WEB_BAD_HANDLE;
      try {
        return move(open.file);
      } catch (error) {
        return -errorCode(error);
      }
    },

    closeFile: function (handle) {
      const open = files[handle];
      if (!open) return;
      files[handle] = null;
      try {
        open.file.close();
      } catch (error) {
        // Closing gives the file up whatever it says.
      }
      open.release();
    },

    closeAllFiles: function () {
      for (let handle = 1; handle < files.length; ++handle) this.closeFile(handle);
    },

    deleteFile: async function (name) {
      const found = await storage;
      if (!found.root) return -WebFileError.WEB_NO_STORAGE;
      try {
        await found.root.removeEntry(name);
        return 0;
      } catch (error) {
        return -errorCode(error);
      }
    },
  };
})();
