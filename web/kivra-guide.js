// A guide read by KIVRA's WebAssembly module: the outline of the database (title, credits,
// menus, source files, where the pages end on a damaged one), and, on demand, a page, a long
// text or the list of entries, all made by the same code that writes the export. Each guide
// has an instance of the module of its own, so several may be open at once.
//
// A script for the page (it defines KivraGuide) and a CommonJS module for node (kivra.mjs
// loads it). KivraGuide.open(KivraCore, wasm, bytes, name): KivraCore is the loader that
// kivra.js defines, wasm the compiled module (WebAssembly.Module), bytes the database
// (a Uint8Array, taken over, not copied), name its file name as the messages show it, codePage
// the code page its texts are read in: 437 (the default), 850, 852, 857, 860, 861, 863, 865,
// 866, or 'auto' for the one they speak for.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = make();
  } else {
    root.KivraGuide = make();
  }
}(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // A stop of the run: code is the exit status a full run of the database gives there, message
  // the line it ends with ("Unexpected Eof.", "Runtime error 100 at read HELP.NG (...)").
  class KivraError extends Error {
    constructor(code, message) {
      super(message);
      this.name = 'KivraError';
      this.code = code;
    }
  }

  // The file name the module reads the database under: the last part of name, or GUIDE.NG
  // when that is no file name.
  function fileName(name) {
    const last = String(name || '').split('/').pop();
    return last === '' || last === '.' || last === '..' || last.includes('\0') ? 'GUIDE.NG' : last;
  }

  // The answer of one of the module's calls, parsed; an answer that is a stop is thrown.
  function answer(m, pointer) {
    const value = JSON.parse(m.UTF8ToString(pointer));
    if (value !== null && typeof value === 'object' && value.error) {
      throw new KivraError(value.error.code, value.error.message);
    }
    return value;
  }

  class Guide {
    constructor(m, outline) {
      this._m = m;
      this._entries = null;
      this.name = outline.name;
      this.baseName = outline.baseName;
      this.codePage = outline.codePage;
      this.title = outline.title;
      this.guideName = outline.guideName;
      this.credits = outline.credits;
      this.menus = outline.menus;
      this.files = outline.files;
      this.pages = outline.pages;
      this.unfiled = outline.unfiled;
      this.unfiledPage = outline.unfiledPage;
      this.stop = outline.stop;
    }

    _call(name, ...args) {
      if (this._m === null) throw new Error('the guide is closed');
      return answer(this._m, this._m[name](...args));
    }

    // The page of source file number (1 on), or 0: the page of the texts in no source file.
    page(number) {
      return this._call('_WebGuidePage', number >>> 0);
    }

    // The lines of the long text at offset, as the UTF-8 sources hold them.
    text(offset) {
      return this._call('_WebGuideText', offset | 0).lines;
    }

    // The same lines as the export's page holds them (HTML text), each ended by a line end.
    textHtml(offset) {
      return this._call('_WebGuideText', offset | 0).html;
    }

    // The see-also items of the long text at offset: text, target, file, and where each leads.
    seeAlso(offset) {
      return this._call('_WebGuideText', offset | 0).seeAlso;
    }

    // Every entry of the pages, in guide order: text, the page it stands on, its id there, and
    // where it leads (null: nowhere).
    get entries() {
      if (this._entries === null) this._entries = this._call('_WebGuideEntries');
      return this._entries;
    }

    // Gives the module's memory back; the guide can't be read after.
    close() {
      this._m = null;
    }
  }

  // A fresh instance of the module, from the compiled wasm: it prints nothing (the guide's
  // progress goes to its null device anyway).
  function instantiate(KivraCore, wasm) {
    return KivraCore({
      print() {},
      printErr() {},
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};
      },
    });
  }

  // The code page as the module takes it: its number, 0 for 'auto'; anything else is no code
  // page (a number the module knows no table of is refused by the module itself).
  function codePageNumber(codePage) {
    if (codePage === undefined || codePage === null) return 437;
    const lower = String(codePage).toLowerCase();
    if (lower === 'auto') return 0;
    const n = /^(cp)?[0-9]+$/.test(lower) ? Number(lower.replace('cp', '')) : NaN;
    if (!Number.isInteger(n) || n < 1 || n > 0xFFFF) {
      throw new KivraError(2, 'kivra: unknown code page ' + String(codePage) +
                              ' (437, 850, 852, 857, 860, 861, 863, 865, 866, or auto)');
    }
    return n;
  }

  async function open(KivraCore, wasm, bytes, name, codePage) {
    const number = codePageNumber(codePage);
    if (!(bytes instanceof Uint8Array)) bytes = new Uint8Array(bytes);
    const m = await instantiate(KivraCore, wasm);
    const file = fileName(name);
    m.FS.mkdir('/guide');
    m.FS.chdir('/guide');
    m.FS.writeFile('/guide/' + file, bytes, { canOwn: true });
    const size = m.lengthBytesUTF8(file) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(file, at, size);
    try {
      return new Guide(m, answer(m, m._WebOpenGuide(at, number)));
    } finally {
      m._free(at);
    }
  }

  return { open, KivraError };
}));
