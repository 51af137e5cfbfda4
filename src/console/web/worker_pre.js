// The worker's side of the page: keys from the page, the waits of the
// program, and the origin-private storage that stands for drive C. The
// imports in web_library.js use what this sets up.
const quorvalen = (function () {
  const keys = [];
  let wakeInput = null;
  let inputTimer = 0;
  const channel = new MessageChannel();
  let wakeYield = null;
  channel.port1.onmessage = function () {
    const wake = wakeYield;
    wakeYield = null;
    if (wake) wake(0);
  };

  // Storage handles by number; 0 is never a handle.
  const files = [null];

  // The errors as web_drives.h numbers them.
  function errorCode(error) {
    switch (error && error.name) {
      case 'NotFoundError': return 1;
      case 'NoModificationAllowedError': return 2;
      case 'InvalidModificationError': return 2;
      case 'QuotaExceededError': return 3;
      case 'SecurityError': return 4;
      case 'TypeError': return 5;
      default: return 6;
    }
  }

  function storageRoot() {
    if (!self.navigator.storage || !self.navigator.storage.getDirectory)
      return Promise.reject({ name: 'SecurityError' });
    return self.navigator.storage.getDirectory();
  }

  function wakeWaiter() {
    const wake = wakeInput;
    if (!wake) return;
    wakeInput = null;
    clearTimeout(inputTimer);
    wake(0);
  }

  self.onmessage = function (event) {
    const message = event.data;
    if (message.type === 'keys') {
      for (const code of message.codes) keys.push(code);
      wakeWaiter();
    }
  };

  return {
    CELL_BYTES: 80 * 25 * 2,
    monochrome: new URLSearchParams(self.location.search).has('mono'),
    keys: keys,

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

    freeBytes: async function () {
      try {
        await storageRoot();
        const estimate = await self.navigator.storage.estimate();
        return Math.max(0, estimate.quota - estimate.usage);
      } catch (error) {
        return -1;
      }
    },

    openFile: async function (name, create) {
      try {
        const root = await storageRoot();
        const entry = await root.getFileHandle(name, { create: create });
        const file = await entry.createSyncAccessHandle();
        if (create) file.truncate(0);
        let handle = files.indexOf(null, 1);
        if (handle < 0) handle = files.push(null) - 1;
        files[handle] = file;
        return handle;
      } catch (error) {
        return -errorCode(error);
      }
    },

    transfer: function (handle, move) {
      const file = files[handle];
      if (!file) return -7;
      try {
        return move(file);
      } catch (error) {
        return -errorCode(error);
      }
    },

    closeFile: function (handle) {
      const file = files[handle];
      if (!file) return;
      files[handle] = null;
      try {
        file.close();
      } catch (error) {
        // Closing gives the file up whatever it says.
      }
    },

    closeAllFiles: function () {
      for (let handle = 1; handle < files.length; ++handle) this.closeFile(handle);
    },

    deleteFile: async function (name) {
      try {
        const root = await storageRoot();
        await root.removeEntry(name);
        return 0;
      } catch (error) {
        return -errorCode(error);
      }
    },
  };
})();
