// The module's code pages: openGuide(bytes, { codepage }) reads a guide's texts in the code page
// named (its title, menus, entries, lines and their HTML), or in the one they speak for with
// 'auto'; without it in 437, as before; a number of no code page is refused with the line the
// command line gives for it. The guide is built by kivra --build --codepage 866 from UTF-8
// sources written here.
//
// Run by CTest (tests/web.cmake) with KIVRA_BINARY and KIVRA_WEB_FOLDER.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const need = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + ' is not set');
  return value;
};
const kivra = need('KIVRA_BINARY');
const { openGuide, KivraError } = await import(pathToFileURL(path.join(need('KIVRA_WEB_FOLDER'), 'kivra.mjs')));

const title = 'Открытие файла';
const lines = [
  'Команда загружает файл в новое окно. Изменения сохраняются клавишей F2;',
  '┌──────────┬──────────────┐',
  '│ Клавиша  │ Действие     │',
  '└──────────┴──────────────┘',
];

// The Russian guide, built from its UTF-8 sources in code page 866.
function russianGuide() {
  const dir = mkdtempSync(path.join(tmpdir(), 'kivra-codepage-'));
  try {
    writeFileSync(path.join(dir, 'RUSS.LCF'),
                  '!Name:      ' + title + '\n\n!Menu:      Файл\n' + ''.padEnd(12) + 'Открытие'.padEnd(41) + 'RUSS001.NGO\n');
    writeFileSync(path.join(dir, 'RUSS001.ASC'), '!Short:Открытие\n' + lines.join('\n') + '\n');
    const r = spawnSync(kivra, ['--build', '-q', '--codepage', '866', '-o', 'RUSS.NG', 'RUSS.LCF'],
                        { cwd: dir, encoding: 'utf8', timeout: 60000 });
    if (r.error) throw r.error;
    assert.equal(r.status, 0, r.stderr);
    return readFileSync(path.join(dir, 'RUSS.NG'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a guide in the code page named, or the one its texts speak for', async () => {
  const bytes = russianGuide();
  for (const codepage of [866, '866', 'CP866', 'auto']) {
    const g = await openGuide(new Uint8Array(bytes), { name: 'RUSS.NG', codepage });
    assert.equal(g.codePage, 866);
    assert.equal(g.title, title);
    assert.equal(g.menus[0].title, 'Файл');
    const page = g.page(1);
    assert.equal(page.title, 'Файл: Открытие');
    const text = page.texts[0];
    assert.deepEqual(g.text(text.offset), lines);
    assert.ok(g.textHtml(text.offset).startsWith(lines[0] + '\n' + lines[1] + '\n'));
    assert.equal(g.entries[0].text, 'Открытие');
    g.close();
  }
});

test('without a code page the bytes read as 437, as before', async () => {
  const g = await openGuide(russianGuide(), { name: 'RUSS.NG' });
  assert.equal(g.codePage, 437);
  assert.equal(g.title, 'ÄΓ¬αδΓ¿Ñ Σá⌐½á');
  // The box drawing is the same bytes in both.
  assert.equal(g.text(g.page(1).texts[0].offset)[1], lines[1]);
});

test('a number of no code page is refused', async () => {
  for (const codepage of [855, 1252, 'cp', -1, 'x', 8.5]) {
    await assert.rejects(openGuide(russianGuide(), { codepage }), (e) => {
      assert.ok(e instanceof KivraError);
      assert.equal(e.code, 2);
      assert.equal(e.message, 'kivra: unknown code page ' + String(codepage) +
                              ' (437, 850, 852, 857, 860, 861, 863, 865, 866, or auto)');
      return true;
    });
  }
});
