// The browser reader: a database given by the file picker, dropped on the page or named by
// ?url= (on the page's own host) is opened by KIVRA's WebAssembly module (kivra-guide.js),
// and the page shows what the export shows for the same place: the index page (title,
// credits, menus, files) or a file page (what leads to it, its entries, its long texts, their
// see-also links), titled as the export titles it. The address holds the place as the export
// names it, #SAMP002.html#s0000071F, so back and forward go where they went. Every text the database gives comes as text, or as
// the HTML of the export's own escaping.
(function () {
  'use strict';

  const reader = {
    wasm: null,     // the compiled module, once
    guide: null,    // the open guide
    pages: null,    // href of a page -> its number
    cache: new Map(),  // number -> the page's model, for the pages seen
  };

  // ---- the module ----

  // A script beside the page that defines KivraWasm: the module's bytes in base64, for a page
  // on file:, which may fetch nothing.
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('the reader\'s file ' + src + ' could not be loaded'));
      document.head.appendChild(s);
    });
  }

  async function moduleBytes() {
    if (location.protocol === 'http:' || location.protocol === 'https:') {
      const response = await fetch('kivra.wasm');
      if (!response.ok) throw new Error('the reader\'s file kivra.wasm could not be loaded (' + response.status + ')');
      return response.arrayBuffer();
    }
    await loadScript('kivra-wasm.js');
    const text = atob(self.KivraWasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function compiledModule() {
    if (reader.wasm === null) {
      reader.wasm = moduleBytes().then((bytes) => WebAssembly.compile(bytes));
      // A module that could not be had is looked for again with the next database.
      reader.wasm.catch(() => { reader.wasm = null; });
    }
    return reader.wasm;
  }

  // ---- building the page ----

  function el(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (v !== null && v !== undefined) e.setAttribute(k, v);
    }
    for (const c of children) {
      if (c !== null && c !== undefined) e.append(c);
    }
    return e;
  }

  // An element whose content is HTML text of the export's own escaping.
  function html(tag, attrs, text) {
    const e = el(tag, attrs);
    e.innerHTML = text;
    return e;
  }

  function plain(htmlText) {
    const span = document.createElement('span');
    span.innerHTML = htmlText;
    return span.textContent;
  }

  // The address of a place: a page's href and the id on it.
  function hrefOf(to) {
    return '#' + to.href + (to.id ? '#' + to.id : '');
  }

  function leadingBlanks(text) {
    let n = 0;
    while (n < text.length && text[n] === ' ') ++n;
    return n;
  }

  // A link to a place, its leading blanks before it; a text that leads nowhere, marked.
  function link(to, text) {
    const blanks = leadingBlanks(text);
    const rest = text.slice(blanks);
    const a = to === null
      ? el('span', { class: 'nowhere', title: 'leads nowhere' }, rest)
      : el('a', { href: hrefOf(to) }, rest);
    const out = document.createDocumentFragment();
    if (blanks > 0) out.append(text.slice(0, blanks));
    out.append(a);
    return out;
  }

  // The lines of a long text in a block that the style sheet scales to a narrow screen or a
  // printed page by its widest line, as the export's script does.
  function textBlock(linesHtml) {
    const pre = html('pre', {}, linesHtml);
    let cols = 0;
    for (const line of pre.textContent.split('\n')) cols = Math.max(cols, Array.from(line).length);
    pre.style.setProperty('--cols', String(Math.max(cols, 1)));
    pre.classList.add('fit');
    return pre;
  }

  function setStatus(text) {
    document.getElementById('reader-status').textContent = text;
  }

  // A message of the reader in place of the page: why a database could not be read.
  function showFailure(text) {
    if (reader.guide !== null) reader.guide.close();
    reader.guide = null;
    const old = document.getElementById('guide-note');
    if (old !== null) old.remove();
    const main = document.getElementById('main');
    main.replaceChildren(el('p', { class: 'failure', role: 'alert' }, text));
    delete main.dataset.place;
    document.getElementById('guide-nav').hidden = true;
    document.title = 'KIVRA reader';
    setStatus('');
  }

  // The note on every page of a guide whose pages end early.
  function stopNote() {
    const g = reader.guide;
    if (g.stop === null) return null;
    return el('p', { class: 'incomplete', role: 'note' },
      'This guide is damaged: source file ' + (g.pages + 1) + ' and those after it could not be read ("' +
      g.stop.message + '"), so their pages are missing.');
  }

  // The navigation line: the guide's index page, the previous and the next page.
  function showNav(model) {
    const nav = document.getElementById('guide-nav');
    const parts = [html('a', { href: '#index.html' }, reader.guide.guideName)];
    if (model !== null && model.previous !== null) {
      parts.push(' ', el('a', { href: hrefOf(model.previous), rel: 'prev' }, 'Previous'));
    }
    if (model !== null && model.next !== null) {
      parts.push(' ', el('a', { href: hrefOf(model.next), rel: 'next' }, 'Next'));
    }
    nav.replaceChildren(...parts);
    nav.hidden = false;
  }

  function page(number) {
    if (!reader.cache.has(number)) reader.cache.set(number, reader.guide.page(number));
    return reader.cache.get(number);
  }

  function indexPage() {
    const g = reader.guide;
    const main = [html('h1', {}, g.guideName)];
    let credits = 0;
    g.credits.forEach((line, i) => { if (line !== '') credits = i + 1; });
    if (credits > 0) main.push(el('pre', { class: 'credits' }, g.credits.slice(0, credits).join('\n') + '\n'));
    g.menus.forEach((menu) => {
      const items = menu.items.map((item) => el('li', { id: item.id }, link(item.to, item.text)));
      main.push(el('section', {}, el('h2', {}, menu.title), items.length > 0 ? el('ul', { class: 'menu' }, ...items) : null));
    });
    // Each file's link says where it leads: the file, and its title beside it.
    const files = [];
    for (const file of g.files) {
      if (file.page === null) continue;
      files.push(el('li', {}, el('a', { href: hrefOf(file.page) }, file.label + (file.pageTitle !== '' ? '  ' + file.pageTitle : ''))));
    }
    if (g.unfiledPage !== null) files.push(el('li', {}, el('a', { href: hrefOf(g.unfiledPage) }, 'Texts in no source file')));
    main.push(el('section', {}, el('h2', {}, 'Files'), files.length > 0 ? el('ul', { class: 'menu' }, ...files) : null));
    return { title: plain(g.guideName), main };
  }

  function filePage(model) {
    const main = [el('h1', {}, model.heading)];
    if (model.reachedFrom.length > 0) {
      const reached = el('p', { class: 'reached' }, 'Reached from: ');
      model.reachedFrom.forEach((r, k) => {
        if (k > 0) reached.append(' \u00b7 ');
        reached.append(link({ href: r.href, id: r.id }, r.text));
      });
      if (model.reachedCount > model.reachedFrom.length) {
        reached.append(' \u00b7 and ' + (model.reachedCount - model.reachedFrom.length) + ' more');
      }
      main.push(reached);
    }
    if (model.entries.length > 0) {
      main.push(el('ul', { class: 'entries' }, ...model.entries.map((e) => el('li', { id: e.id }, link(e.to, e.text)))));
    }
    for (const t of model.texts) {
      const section = el('section', { id: t.id });
      if (t.heading !== null) section.append(el('h2', {}, t.heading));
      section.append(textBlock(t.html));
      if (t.seeAlso.length > 0) {
        const p = el('p', { class: 'seealso' }, 'See also: ');
        t.seeAlso.forEach((s, k) => {
          if (k > 0) p.append(' \u00b7 ');
          p.append(link(s.to, s.text));
        });
        section.append(p);
      }
      main.push(section);
    }
    return { title: plain(model.documentTitle), main };
  }

  // ---- the place in the address ----

  // The place the address names: a page's href (the index page's when none) and an id.
  function place() {
    const hash = location.hash.slice(1);
    const cut = hash.indexOf('#');
    let id = cut < 0 ? '' : hash.slice(cut + 1);
    try {
      id = decodeURIComponent(id);
    } catch (e) {
      // An id with a stray "%" is taken as it stands.
    }
    return { href: cut < 0 ? hash : hash.slice(0, cut), id };
  }

  // moved: true when the address changed under an open guide, which then takes the focus to
  // the page shown.
  function show(moved) {
    if (reader.guide === null) return;
    const at = place();
    const number = reader.pages.has(at.href) ? reader.pages.get(at.href) : null;
    let view;
    let model = null;
    try {
      if (number === null) {
        view = indexPage();
      } else {
        model = page(number);
        view = filePage(model);
      }
    } catch (e) {
      showFailure(reader.guide.name + ': ' + e.message);
      return;
    }
    showNav(model);
    const note = stopNote();
    const head = document.getElementById('drop-zone');
    const old = document.getElementById('guide-note');
    if (old !== null) old.remove();
    if (note !== null) {
      note.id = 'guide-note';
      head.after(note);
    }
    const main = document.getElementById('main');
    main.replaceChildren(...view.main);
    // The place shown, for those that wait for it (the tests).
    main.dataset.place = location.hash;
    performance.mark('kivra-shown');
    document.title = view.title;
    if (moved === true) main.focus({ preventScroll: true });
    const target = at.id !== '' ? document.getElementById(at.id) : null;
    if (target !== null) {
      target.scrollIntoView();
    } else {
      window.scrollTo(0, 0);
    }
  }

  // ---- opening a database ----

  // The code page chosen for the next database: the page's choice (?codepage=N sets it first).
  function chosenCodePage() {
    const select = document.getElementById('guide-codepage');
    return select === null ? '437' : select.value;
  }

  async function open(bytes, name) {
    setStatus('Opening ' + name + '\u2026');
    let guide;
    try {
      guide = await KivraGuide.open(self.KivraCore, await compiledModule(), bytes, name, chosenCodePage());
    } catch (e) {
      showFailure(name + ': ' + e.message);
      return;
    }
    if (reader.guide !== null) reader.guide.close();
    reader.guide = guide;
    reader.cache = new Map();
    reader.pages = new Map();
    for (const file of guide.files) {
      if (file.page !== null) reader.pages.set(file.page.href, file.page.page);
    }
    if (guide.unfiledPage !== null) reader.pages.set(guide.unfiledPage.href, 0);
    setStatus(guide.name + ' is open' + (guide.codePage === 437 ? '.' : ', in code page ' + guide.codePage + '.'));
    show();
  }

  async function openFile(file) {
    // From here to the first page shown is what a reader waits for (the benchmark measures it).
    performance.mark('kivra-given');
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      showFailure(file.name + ': ' + e.message);
      return;
    }
    await open(bytes, file.name);
  }

  // ?url=NAME: a database of the page's own host.
  async function openUrl(url) {
    let target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      showFailure(url + ': not an address');
      return;
    }
    if (location.protocol !== 'http:' && location.protocol !== 'https:') {
      showFailure(url + ': a page opened from a file can open a database only by the file picker or by dropping it');
      return;
    }
    if (target.origin !== location.origin) {
      showFailure(url + ': the reader opens databases of its own host only');
      return;
    }
    setStatus('Loading ' + url + '\u2026');
    let bytes;
    try {
      const response = await fetch(target, { credentials: 'same-origin' });
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      showFailure(url + ': ' + e.message);
      return;
    }
    const name = decodeURIComponent(target.pathname.split('/').pop());
    await open(bytes, name);
  }

  function start() {
    // The link that skips to the text takes the focus there and leaves the address alone: the
    // address holds the place.
    document.querySelector('a.skip').addEventListener('click', (e) => {
      e.preventDefault();
      const main = document.getElementById('main');
      main.focus({ preventScroll: true });
      main.scrollIntoView();
    });
    const input = document.getElementById('guide-file');
    input.addEventListener('change', () => {
      if (input.files.length > 0) openFile(input.files[0]);
    });
    const zone = document.documentElement;
    zone.addEventListener('dragover', (e) => {
      e.preventDefault();
      zone.classList.add('dropping');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('dropping'));
    zone.addEventListener('drop', (e) => {
      e.preventDefault();
      zone.classList.remove('dropping');
      if (e.dataTransfer.files.length > 0) openFile(e.dataTransfer.files[0]);
    });
    window.addEventListener('hashchange', () => {
      performance.mark('kivra-go');
      show(true);
    });
    const params = new URLSearchParams(location.search);
    const codePage = params.get('codepage');
    const select = document.getElementById('guide-codepage');
    if (codePage !== null && select !== null) {
      const known = Array.from(select.options).some((o) => o.value === codePage.toLowerCase());
      if (known) select.value = codePage.toLowerCase();
    }
    const url = params.get('url');
    if (url !== null && url !== '') openUrl(url);
  }

  start();
}());
