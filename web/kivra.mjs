// KIVRA's guide reader for programs: the same WebAssembly module as the browser reader.
//
//   import { openGuide } from 'kivra';
//   const guide = await openGuide(await readFile('HELP.NG'), { name: 'HELP.NG', codepage: 866 });
//   guide.title, guide.codePage, guide.credits, guide.menus, guide.files, guide.entries, guide.stop
//   guide.page(2), guide.text(offset), guide.seeAlso(offset)
//
// A damaged database rejects (or throws, when a page or text meets the damage) a KivraError
// whose message is the line a full run ends with there, and whose code is its exit status.
// Under node the module is read from beside this file; in a page, load kivra.js and
// kivra-guide.js as scripts first (the reader's index.html does), and kivra.wasm is fetched
// from beside this file.

const inNode = typeof process === 'object' && process.versions != null && process.versions.node != null;

async function load() {
  if (inNode) {
    const { createRequire } = await import('node:module');
    const { readFile } = await import('node:fs/promises');
    const require = createRequire(import.meta.url);
    const wasm = await WebAssembly.compile(await readFile(new URL('./kivra.wasm', import.meta.url)));
    return { core: require('./kivra.js'), api: require('./kivra-guide.js'), wasm };
  }
  if (typeof globalThis.KivraCore !== 'function' || typeof globalThis.KivraGuide !== 'object') {
    throw new Error('kivra.mjs in a page needs the scripts kivra.js and kivra-guide.js loaded first');
  }
  const wasm = await WebAssembly.compileStreaming(fetch(new URL('./kivra.wasm', import.meta.url)));
  return { core: globalThis.KivraCore, api: globalThis.KivraGuide, wasm };
}

const { core, api, wasm } = await load();

// The error of a stop: its message is the line a full run ends with there, its code the exit
// status.
export const KivraError = api.KivraError;

// The guide in bytes (a Uint8Array or an ArrayBuffer, taken over, not copied). options.name
// is the database's file name, as the messages name it (GUIDE.NG when not given);
// options.codepage the code page its texts are read in: 437 (the default), 850, 852, 857, 860,
// 861, 863, 865, 866, or 'auto' for the one they speak for (guide.codePage says which).
export function openGuide(bytes, options = {}) {
  return api.open(core, wasm, bytes, options.name, options.codepage);
}
