// The JavaScript module against the full run: for the sample, the demo guide and the shaped
// guides, the model that kivra.mjs gives equals what a full run of the same database writes in
// its UTF-8 sources (kivra --sources): the files with their offsets and titles, the link
// control file's title, credits and menus with their targets, and every source file rebuilt
// from the pages' entries, targets, texts and see-also items, byte for byte; and each page's
// document title is the one the export (kivra --html) gives the page. For every
// database of the damaged table the model ends where the full run ends, with its message and
// exit status, and every page it has reads without a fault.
//
// Run by CTest (tests/web.cmake) with:
//   KIVRA_BINARY  the kivra program       KIVRA_WEB_FOLDER  the reader's folder (kivra.mjs)
//   KIVRA_SAMPLE  the sample database     KIVRA_GUIDES      write_guides' directory
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const need = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + ' is not set');
  return value;
};
const kivra = need('KIVRA_BINARY');
const guides = need('KIVRA_GUIDES');
const sample = need('KIVRA_SAMPLE');
const { openGuide, KivraError } = await import(pathToFileURL(path.join(need('KIVRA_WEB_FOLDER'), 'kivra.mjs')));

// A run of kivra in a fresh directory that holds the database as name: its status, standard
// output and the files it wrote under out.
function run(bytes, name, args) {
  const dir = mkdtempSync(path.join(tmpdir(), 'kivra-web-test-'));
  try {
    writeFileSync(path.join(dir, name), bytes);
    const r = spawnSync(kivra, args, { cwd: dir, encoding: 'latin1', timeout: 60000 });
    if (r.error) throw r.error;
    const files = new Map();
    const out = path.join(dir, 'out');
    if (existsSync(out)) {
      for (const f of readdirSync(out)) files.set(f, readFileSync(path.join(out, f), 'utf8'));
    }
    return { status: r.status, stdout: r.stdout, files };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const num3 = (n) => String(n).padStart(3, '0');

// The link control file as a full run writes it from the guide's title, credits and menus.
function linkControlOf(g) {
  let s = '\n' + '!Name:'.padEnd(12) + g.title + '\n\n!Credits:\n';
  if (g.credits.some((c) => c !== '')) s += g.credits.map((c) => c + '\n').join('');
  s += '\n';
  for (const menu of g.menus) {
    s += '!Menu:'.padEnd(12) + menu.title + '\n';
    for (const item of menu.items) s += ''.padEnd(12) + item.text.padEnd(41) + g.baseName + num3(item.file) + '.NGO\n';
    s += '\n';
  }
  return s;
}

// A source file as a full run writes it, from its page: each entry's line, the file an entry
// leads to, the lines of each text and its see-also items.
function sourceOf(g, file, model) {
  let s = '';
  const texts = model.texts.slice();
  const text = () => {
    const t = texts.shift();
    assert.ok(t !== undefined, 'a text for every entry that leads into the file');
    s += t.lines.map((l) => l + '\n').join('');
    if (t.seeAlso.length > 0) {
      s += '!Seealso:';
      for (const a of t.seeAlso) {
        if (a.file !== file.number) s += g.baseName + num3(a.file) + '.NGO:';
        s += '"' + a.text + '"  ';
      }
      s += '\n';
    }
  };
  if (!model.short) {
    text();
  } else {
    for (const e of model.entries) {
      s += '!Short:' + e.text + '\n';
      if (e.leads === 'file') s += '!File:' + g.baseName + num3(e.file) + '.NGO\n';
      if (e.leads === 'here') text();
    }
  }
  assert.equal(texts.length, 0, 'no text beyond the entries');
  return s;
}

// The rows of the report's file table (id, offset, number) and its title lines.
function reportOf(report) {
  const rows = [];
  const titles = new Map();
  for (const line of report.split('\n')) {
    const row = /^([0-9A-F]{4})  ([0-9A-F]{8})  [0-9A-F]{8}  [0-9A-F]{8}  (\d{3,})  [0-9A-F]{8}$/.exec(line);
    if (row) rows.push({ short: row[1] === '0000', offset: parseInt(row[2], 16), number: Number(row[3]) });
    const title = /^(\S+)\.ASC: (.*)$/.exec(line);
    if (title) titles.set(title[1], title[2]);
  }
  return { rows, titles };
}

async function expectLikeFullRun(bytes, name) {
  const full = run(bytes, name, ['--sources', '--quiet', 'out', name]);
  assert.equal(full.stdout, 'Done.\r\n', name + ': the full run');
  const g = await openGuide(new Uint8Array(bytes), { name });
  assert.equal(g.stop, null);
  const base = g.baseName;
  assert.equal(linkControlOf(g), full.files.get(base + '.LCF'), 'the link control file');
  const report = reportOf(full.files.get(base + '.RPT'));
  assert.deepEqual(g.files.map((f) => ({ short: f.short, offset: f.offset, number: f.number })), report.rows, 'the file table');
  assert.equal(g.pages, g.files.length);
  for (const file of g.files) {
    const source = base + num3(file.number);
    assert.equal(file.label, source);
    assert.equal(file.title, report.titles.get(source), source + ': its title');
    const model = g.page(file.number);
    assert.equal(file.pageTitle, model.title, source + ': its page\'s title');
    assert.equal(sourceOf(g, file, model), full.files.get(source + '.ASC'), source + '.ASC');
    // A text read by its offset reads as the page has it.
    for (const t of model.texts) {
      assert.deepEqual(g.text(t.offset), t.lines);
      assert.deepEqual(g.seeAlso(t.offset), t.seeAlso);
    }
  }
  assert.equal(full.files.size, g.files.length + 4, 'the sources, the report, the link control file, the Makefile and the list of them');
  // Every entry of the list stands on its page, with the same text and place.
  for (const e of g.entries) {
    const on = g.page(e.page).entries.find((x) => x.id === e.id);
    assert.equal(on.text, e.text);
    assert.deepEqual(on.to, e.to);
  }
  // Each page's document title is the export's, byte for byte (HTML text).
  const site = run(bytes, name, ['--html', '--quiet', 'out', name]);
  assert.equal(site.stdout, 'Done.\r\n', name + ': the export');
  const titleOf = (page) => /<title>(.*)<\/title>/.exec(site.files.get(page))[1];
  assert.equal(titleOf('index.html'), g.guideName, 'the index page\'s title');
  const pages = g.files.filter((f) => f.page !== null).map((f) => f.page);
  if (g.unfiledPage !== null) pages.push(g.unfiledPage);
  for (const to of pages) assert.equal(g.page(to.page).documentTitle, titleOf(to.href), to.href + ': its title');
  return g;
}

test('the sample: its model is what the full run writes', async () => {
  const g = await expectLikeFullRun(readFileSync(sample), 'SAMPLE.NG');
  // The texts of the export: box drawing as Unicode, the HTML as the page holds it.
  const editing = g.page(2);
  assert.equal(editing.heading, 'Topics: Editing');
  assert.equal(editing.texts[0].lines[2], '\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c' +
    '\u2500'.repeat(26) + '\u2510');
  assert.equal(editing.texts[0].id, 's00000580');
  assert.deepEqual(editing.texts[0].seeAlso.map((s) => [s.text, s.to.href, s.to.id]),
    [['Cut, paste', 'SAMP002.html', 's0000071F'], ['Find', 'SAMP003.html', 's00000900']]);
  // Each page's document is titled as the export titles it: its title, its file, the guide.
  assert.equal(editing.documentTitle, 'Topics: Editing \u2014 SAMP002 \u2014 Sample Guide');
  // The file opened by a long text has no title of its own: its page takes its first line.
  assert.equal(g.files[3].title, '');
  assert.equal(g.files[3].pageTitle, 'About this guide');
  assert.equal(g.page(4).title, 'About this guide');
  assert.equal(g.page(4).documentTitle, 'About this guide \u2014 SAMP004 \u2014 Sample Guide');
  // The text in no source file has a page of its own.
  assert.deepEqual(g.unfiled, [0xB19]);
  assert.equal(g.page(0).heading, 'Texts in no source file');
  assert.equal(g.page(0).documentTitle, 'Texts in no source file \u2014 Sample Guide');
  assert.equal(g.page(0).texts[0].heading, 'Old commands');
});

test('the demo guide and the shaped guides: their models are what the full run writes', async () => {
  const list = readFileSync(path.join(guides, 'GUIDES.TXT'), 'latin1').split('\n').filter((l) => l !== '');
  const names = list.map((l) => l.split('\t')[0]).filter((n) => n === 'DEMO.NG' || n.startsWith('SHAPE'));
  assert.ok(names.length > 10, 'the guides were written');
  for (const n of names) {
    await test(n, () => expectLikeFullRun(readFileSync(path.join(guides, n)), 'HELP.NG'));
  }
});

test('a damaged database: the model ends where the full run ends, with its message', async () => {
  const names = readdirSync(guides).filter((n) => /^DAMAGE\d+\.NG$/.test(n) && !existsSync(path.join(guides, n.replace('.NG', '.ARGS'))));
  assert.ok(names.length > 20, 'the damaged table was written');
  for (const n of names) {
    await test(n, async () => {
      const bytes = readFileSync(path.join(guides, n));
      const full = run(bytes, 'HELP.NG', ['HELP.NG', '/Q']);
      const message = full.stdout.split('\r\n')[0];
      let g;
      try {
        g = await openGuide(new Uint8Array(bytes), { name: 'HELP.NG' });
      } catch (e) {
        assert.ok(e instanceof KivraError, String(e));
        assert.deepEqual([e.code, e.message], [full.status, message]);
        return;
      }
      if (full.status === 0) {
        assert.equal(g.stop, null);
      } else {
        assert.deepEqual(g.stop, { code: full.status, message });
      }
      // Every page the guide has reads, each text of it too.
      for (let p = 1; p <= g.pages; ++p) {
        for (const t of g.page(p).texts) g.text(t.offset);
      }
      if (g.unfiledPage !== null) g.page(0);
    });
  }
});

test('bytes that are no database, and reads outside one', async () => {
  await assert.rejects(openGuide(new Uint8Array(0), { name: 'EMPTY.NG' }),
    { name: 'KivraError', code: 100, message: 'Runtime error 100 at read EMPTY.NG (Read past end of file).' });
  const bytes = readFileSync(sample);
  const g = await openGuide(new Uint8Array(bytes), { name: 'sample.ng' });
  assert.equal(g.baseName, 'SAMP');
  assert.throws(() => g.text(-2), { code: 162, message: 'Runtime error 162 at seek sample.ng (Invalid argument).' });
  assert.throws(() => g.page(99), KivraError);
  // A guide stays open after a fault, and two guides are apart.
  const other = await openGuide(new Uint8Array(bytes), { name: 'OTHER.NG' });
  assert.equal(g.page(2).heading, 'Topics: Editing');
  assert.equal(other.baseName, 'OTHE');
  assert.equal(other.page(1).href, 'OTHE001.html');
  g.close();
  assert.throws(() => g.page(1), /closed/);
  // The name is a file name: a path gives its last part, none gives GUIDE.NG.
  assert.equal((await openGuide(new Uint8Array(bytes), { name: 'some/dir/help.ng' })).name, 'help.ng');
  const unnamed = await openGuide(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  assert.deepEqual([unnamed.name, unnamed.baseName, unnamed.title], ['GUIDE.NG', 'GUID', 'Sample Guide']);
});
