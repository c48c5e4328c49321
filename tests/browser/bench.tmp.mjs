import { chromium } from 'playwright-core';
const b = await chromium.launch({ executablePath: process.env.CHROMIUM, args: ['--no-sandbox'] });
const p = await b.newPage();
for (const q of ['DosOpen', 'window', 'drag and drop', '"window procedure"', 'ヘルプ']) {
  const t0 = Date.now();
  await p.goto('file:///tmp/corpus-site/search.html?q=' + encodeURIComponent(q), { waitUntil: 'domcontentloaded' });
  await p.waitForFunction(() => document.getElementById('summary').textContent !== '');
  const first = Date.now() - t0;
  await p.waitForFunction(() => !document.getElementById('summary').textContent.includes('checking'), null, { timeout: 60000 });
  const t = await p.evaluate(() => { const t0 = performance.now(); ipfdocSearch.length; return performance.now() - t0; });
  const s = await p.evaluate(() => document.getElementById('summary').textContent);
  // The query alone, timed in the page, once everything is loaded.
  const alone = await p.evaluate(() => { document.getElementById('results').textContent = ''; const t0 = performance.now(); ipfdocSearch(); return performance.now() - t0; });
  console.log(q, 'first answer', first, 'ms; all checked', Date.now() - t0, 'ms; query alone', alone.toFixed(0), 'ms;', s);
}
await b.close();
