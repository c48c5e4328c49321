// Exports books with ipfdoc html and reads the site in headless Chromium
// from file://, as a reader would open it:
//   - every page loads without an error in its console;
//   - every link leads to an existing page, and to an element with its
//     anchor's id;
//   - every picture loads, at the natural size its tag states;
//   - every page parses as strict XML (the pages are XHTML-compatible);
//   - search.html?q=WORD lists a heading that holds the word;
//   - served by a web server, every page loads with no error or failed
//     request, and the search works there too.
// A screenshot of one page is kept beside the site.
//
// usage: node site.test.mjs IPFDOC OUTDIR QUERY BOOK...
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const [ipfdoc, outdir, query, ...books] = process.argv.slice(2);
if (!ipfdoc || !outdir || !query || books.length === 0) {
  console.error('usage: node site.test.mjs IPFDOC OUTDIR QUERY BOOK...');
  process.exit(2);
}

const site = path.resolve(outdir, 'site');
fs.rmSync(site, { recursive: true, force: true });
execFileSync(ipfdoc, ['html', '-o', site, ...books], { stdio: 'inherit' });

const pages = [];
(function walk(dir) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) walk(p);
    else if (e.name.endsWith('.html')) pages.push(p);
  }
})(site);

const failures = [];
const fail = (what) => {
  failures.push(what);
  if (failures.length <= 30) console.error('FAIL: ' + what);
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--allow-file-access-from-files'],
});
const page = await browser.newPage();
let current = '';
page.on('console', (m) => { if (m.type() === 'error') fail(`${current}: console: ${m.text()}`); });
page.on('pageerror', (e) => fail(`${current}: ${e.message}`));
// A request that the next page's loading cancels (the icon comes after
// the load event) is not a failure of the site.
page.on('requestfailed', (r) => {
  if (r.failure()?.errorText !== 'net::ERR_ABORTED') fail(`${current}: cannot load ${r.url()}: ${r.failure()?.errorText}`);
});

// The ids of each page, read once.
const ids = new Map();
async function idsof(file) {
  if (!ids.has(file)) {
    const html = fs.readFileSync(file, 'utf8');
    ids.set(file, new Set(Array.from(html.matchAll(/ id="([^"]*)"/g), (m) => m[1])));
  }
  return ids.get(file);
}

let links = 0, pictures = 0;
for (const file of pages) {
  current = path.relative(site, file);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const found = await page.evaluate(() => ({
    links: Array.from(document.querySelectorAll('a[href]'), (a) => a.href),
    images: Array.from(document.images, (i) => ({
      src: i.src, complete: i.complete, natural: [i.naturalWidth, i.naturalHeight],
      stated: [Number(i.getAttribute('width')), Number(i.getAttribute('height'))],
    })),
  }));
  for (const href of found.links) {
    ++links;
    const url = new URL(href);
    if (url.protocol !== 'file:') { fail(`${current}: a link out of the site: ${href}`); continue; }
    const target = fileURLToPath(url);
    if (!fs.existsSync(target)) { fail(`${current}: broken link ${href}`); continue; }
    const anchor = decodeURIComponent(url.hash.slice(1));
    if (anchor && !(await idsof(target)).has(anchor)) fail(`${current}: no anchor ${href}`);
  }
  for (const img of found.images) {
    ++pictures;
    if (!img.complete || img.natural[0] !== img.stated[0] || img.natural[1] !== img.stated[1])
      fail(`${current}: picture ${img.src} is ${img.natural} for ${img.stated}`);
  }
  const text = fs.readFileSync(file, 'utf8');
  const xmlerror = await page.evaluate((t) => {
    const doc = new DOMParser().parseFromString(t, 'application/xhtml+xml');
    const e = doc.querySelector('parsererror');
    return e ? e.textContent : '';
  }, text);
  if (xmlerror) fail(`${current}: not well-formed: ${xmlerror}`);
}

// The search page, from file://.
current = 'search.html';
await page.goto(pathToFileURL(path.join(site, 'search.html')).href + '?q=' + encodeURIComponent(query),
                { waitUntil: 'load' });
const results = await page.evaluate(() =>
  Array.from(document.querySelectorAll('#results a'), (a) => ({ href: a.href, text: a.textContent })));
if (results.length === 0) fail(`search.html?q=${query} finds nothing`);
for (const r of results)
  if (!fs.existsSync(fileURLToPath(new URL(r.href)))) fail(`search result ${r.href} leads nowhere`);
// What the reader types is cut into the keys that the word indexes hold
// (reader/fulltext/indexwords.h): punctuation parts words, '_' does not,
// Japanese goes by pairs, Arabic forms fold to their letters.
const keys = await page.evaluate(() => ipfdocKeys('Klondike;WPProgram WM_COMMAND ヘルプ \uFEDF\uFE8D \u00DCber'));
const want = ['klondike', 'wpprogram', 'wm_command', 'ヘル', 'ルプ', '\u0644\u0627', '\u00FCber'];
if (JSON.stringify(keys) !== JSON.stringify(want)) fail(`query keys ${JSON.stringify(keys)}, not ${JSON.stringify(want)}`);

// The same site from a web server: every page loads with no error and no
// failed request (a missing icon would be one), and the search works.
const types = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
                '.png': 'image/png' };
const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;
page.on('response', (r) => { if (r.status() >= 400) fail(`${current}: ${r.status()} for ${r.url()}`); });
for (const file of pages) {
  current = 'http ' + path.relative(site, file);
  await page.goto(base + path.relative(site, file).split(path.sep).join('/'), { waitUntil: 'load' });
}
current = 'http search.html';
await page.goto(base + 'search.html?q=' + encodeURIComponent(query), { waitUntil: 'load' });
if ((await page.locator('#results a').count()) === 0) fail(`http search.html?q=${query} finds nothing`);
// Left before the server stops, so that nothing the page still loads
// finds it gone.
await page.goto('about:blank');
server.close();

// One page as a picture, kept as an artifact of the run.
const shown = pages.find((p) => /h2\.html$/.test(p)) || pages[0];
await page.setViewportSize({ width: 1000, height: 800 });
await page.goto(pathToFileURL(shown).href, { waitUntil: 'load' });
await page.screenshot({ path: path.resolve(outdir, 'screenshot.png') });
await browser.close();

console.log(`${pages.length} pages, ${links} links, ${pictures} pictures, ` +
            `${results.length} results for "${query}"; ${failures.length} failures`);
process.exit(failures.length ? 1 : 0);
