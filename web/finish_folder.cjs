// Finishes the browser reader's folder once the module is built: kivra.css, the export's style
// sheet as the module holds it, and kivra-wasm.js, the module's bytes in base64 for a page
// opened from a file (which may fetch nothing beside it).
//
//   node finish_folder.cjs FOLDER   (FOLDER holds kivra.js and kivra.wasm)
'use strict';
const fs = require('fs');
const path = require('path');

async function main(folder) {
  const wasm = fs.readFileSync(path.join(folder, 'kivra.wasm'));
  const KivraCore = require(path.resolve(folder, 'kivra.js'));
  const m = await KivraCore({ wasmBinary: wasm, print() {}, printErr() {} });
  fs.writeFileSync(path.join(folder, 'kivra.css'), m.UTF8ToString(m._WebStyleSheet()));
  fs.writeFileSync(path.join(folder, 'kivra-wasm.js'),
    '// KIVRA\'s WebAssembly module (kivra.wasm) in base64, for a reader opened from a file.\n' +
    'self.KivraWasm = "' + wasm.toString('base64') + '";\n');
}

if (process.argv.length !== 3) {
  process.stderr.write('usage: node finish_folder.cjs FOLDER\n');
  process.exit(2);
}
main(process.argv[2]).catch((e) => {
  process.stderr.write('finish_folder: ' + e.message + '\n');
  process.exit(1);
});
