// The web pages as a reader uses them, in headless Chromium from file://,
// on two books built for it (viewerbooks.cc):
//   - the index page: each entry a link to its heading;
//   - the contents pane marks the current heading of a deep page, its
//     branch open and in view; hidden headings are neither in it nor on
//     the previous/next path;
//   - the search ranks a title that is the query first, checks a quoted
//     phrase, shows context, and the page it leads to marks the hit;
//   - a footnote opens in place;
//   - a one-bit picture has its 1 bits in the palette's first colour;
//   - the dark scheme (a screenshot is kept); at 390 px no page scrolls
//     sideways and a column of terms stands above its text.
//
// usage: node viewer.test.mjs IPFDOC VIEWERBOOKS OUTDIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [ipfdoc, viewerbooks, outdir] = process.argv.slice(2);
if (!ipfdoc || !viewerbooks || !outdir) {
  console.error('usage: node viewer.test.mjs IPFDOC VIEWERBOOKS OUTDIR');
  process.exit(2);
}
const out = path.resolve(outdir);
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
execFileSync(viewerbooks, [out], { stdio: 'inherit' });
const site = path.join(out, 'site');
execFileSync(ipfdoc, ['html', '-o', site, path.join(out, 'guide.inf'), path.join(out, 'other.inf')],
             { stdio: 'inherit' });
const guide = path.join(site, 'guide_inf');
const url = (file) => pathToFileURL(path.join(guide, file)).href;

let failures = 0;
const check = (ok, what) => {
  if (!ok) {
    ++failures;
    console.error('FAIL: ' + what);
  }
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const page = await browser.newPage();
page.on('pageerror', (e) => check(false, `${page.url()}: ${e.message}`));
page.on('console', (m) => check(m.type() !== 'error', `${page.url()}: console: ${m.text()}`));
const titleof = () => page.evaluate(() => document.querySelector('main h1, main h2')?.textContent ?? '');

// The index page: each entry leads to its heading.
await page.goto(url('book-index.html'));
const entries = await page.$$eval('ul.ix a', (as) => as.map((a) => ({ text: a.textContent, href: a.href })));
check(entries.length === 5, `index links: ${JSON.stringify(entries)}`);
for (const [entry, title] of [['installing', '3  Install'], ['advanced', '6  Advanced options']]) {
  const link = entries.find((e) => e.text === entry);
  check(link, `no index entry ${entry}`);
  if (!link) continue;
  await page.goto(link.href);
  const id = new URL(link.href).hash.slice(1) || 'h' + title.split(' ')[0];
  const shown = await page.evaluate((i) => document.getElementById(i)?.textContent, id);
  check(shown === title, `index entry ${entry} leads to ${shown}, not ${title}`);
}
// "setup" leads to two headings: listed under it.
await page.goto(url('book-index.html'));
const setup = await page.$$eval('ul.ix > li', (lis) => lis.filter((li) => li.firstChild.textContent === 'setup')
                                                        .map((li) => li.querySelectorAll('a').length));
check(setup.length === 1 && setup[0] === 2, `setup lists ${setup} headings`);

// The pane on the deepest page: marked, its branch open, in view; no
// hidden heading in it.
await page.setViewportSize({ width: 1400, height: 400 });
await page.goto(url('h7.html'));
const pane = await page.evaluate(() => {
  const here = document.querySelector('#pane a.here');
  const box = document.getElementById('pane').getBoundingClientRect();
  const r = here?.getBoundingClientRect();
  const closed = [];
  for (let n = here?.parentNode; n && n.id !== 'pane'; n = n.parentNode)
    if (n.tagName === 'DETAILS' && !n.open) closed.push(n.textContent.slice(0, 20));
  return { here: here?.textContent, closed, inview: r && r.top >= box.top && r.bottom <= box.bottom,
           hidden: document.getElementById('pane').textContent.includes('Parameter one') };
});
check(pane.here === '7  Deep detail', `pane marks ${pane.here}`);
check(pane.closed.length === 0 && pane.inview, `pane branch closed ${pane.closed} or out of view`);
check(!pane.hidden, 'a hidden heading is in the pane');

// Next from the first page to the last: every heading of the contents
// once, the hidden one never.
const path_ = [];
for (let file = 'h1.html'; file && path_.length < 20;) {
  await page.goto(url(file));
  path_.push((await titleof()).replace(/^\d+  /, ''));
  file = await page.evaluate(() => document.querySelector('a[rel=next]')?.getAttribute('href'));
}
check(JSON.stringify(path_) === JSON.stringify(['Overview', 'Setup', 'Install', 'Configure', 'Advanced options',
                                                 'Deep detail', 'Reference']),
      `next goes ${path_}`);

// The search: a title that is the query first; a phrase checked.
async function search(q) {
  await page.goto(pathToFileURL(path.join(site, 'search.html')).href + '?q=' + encodeURIComponent(q));
  await page.waitForFunction(() => !document.getElementById('summary').textContent.includes('checking'));
  return page.$$eval('#results > li', (lis) => lis.map((li) => ({
    title: li.querySelector('a').textContent, href: li.querySelector('a').href,
    context: li.querySelector('.context')?.innerHTML ?? '' })));
}
const loose = await search('drag and drop');
check(loose.length === 3 && loose[0].title === 'Drag and drop', `drag and drop: ${loose.map((r) => r.title)}`);
const phrase = await search('"drag and drop"');
check(phrase.length === 2 && !phrase.some((r) => r.title === 'Moving things'),
      `"drag and drop": ${phrase.map((r) => r.title)}`);
check(phrase.every((r) => /<mark>drag and drop<\/mark>/i.test(r.context)), `contexts: ${phrase.map((r) => r.context)}`);
await page.goto(phrase.find((r) => r.title === 'Direct manipulation').href);
const marks = await page.$$eval('main mark', (ms) => ms.map((m) => m.textContent));
check(marks.length === 10 && marks[0] === 'drag and drop', `marks on the page: ${marks}`);
check(await page.$('form.find input[name=q]'), 'no search box on a page');

// The footnote opens in place.
await page.goto(url('h1.html'));
await page.click('button.fn');
const popup = await page.evaluate(() => {
  const open = document.querySelector('aside.popup:popover-open');
  return open ? open.textContent : null;
});
check(popup && popup.includes("The footnote's own text."), `footnote shows ${popup}`);

// The one-bit picture, read back through a canvas (served, so that the
// canvas may be read).
const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(site) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': file.endsWith('.png') ? 'image/png' : 'text/html; charset=utf-8' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
await page.goto(`http://127.0.0.1:${server.address().port}/guide_inf/h1.html`, { waitUntil: 'networkidle' });
const pixels = await page.evaluate(() => {
  const img = document.querySelector('main img');
  const c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  return [Array.from(g.getImageData(1, 0, 1, 1).data.slice(0, 3)), Array.from(g.getImageData(6, 0, 1, 1).data.slice(0, 3))];
});
// Left before the server stops, so that nothing the page still loads
// finds it gone.
await page.goto('about:blank');
server.close();
check(JSON.stringify(pixels) === '[[200,0,0],[0,0,200]]', `one-bit picture drawn ${JSON.stringify(pixels)}`);

// Dark: the page dark, the picture as it is.
await page.emulateMedia({ colorScheme: 'dark' });
await page.goto(url('h1.html'));
const dark = await page.evaluate(() => ({
  bg: getComputedStyle(document.body).backgroundColor,
  filter: getComputedStyle(document.querySelector('main img')).filter }));
const [r, g, b] = dark.bg.match(/\d+/g).map(Number);
check(r + g + b < 150 && dark.filter === 'none', `dark scheme: ${JSON.stringify(dark)}`);
await page.screenshot({ path: path.join(out, 'dark.png') });
await page.emulateMedia({ colorScheme: 'light' });

// A phone: no page scrolls sideways; a term stands above its text.
await page.setViewportSize({ width: 390, height: 800 });
for (const file of fs.readdirSync(guide).filter((f) => f.endsWith('.html'))) {
  await page.goto(url(file));
  const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(wide <= 0, `${file} scrolls ${wide} px sideways at 390 px`);
}
await page.goto(url('h1.html'));
const term = await page.evaluate(() => {
  const col = document.querySelector('.col.t');
  const text = col.nextSibling;
  const range = document.createRange();
  range.selectNodeContents(text);
  return { term: col.getBoundingClientRect().bottom, text: range.getClientRects()[0].top,
           width: col.parentNode.getBoundingClientRect().width };
});
check(term.text >= term.term - 1, `a term beside its text at 390 px: ${JSON.stringify(term)}`);
await page.screenshot({ path: path.join(out, 'phone.png') });

await browser.close();
console.log(`viewer: ${failures} failures`);
process.exit(failures ? 1 : 0);
