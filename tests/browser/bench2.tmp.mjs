import { chromium } from 'playwright-core';
const b = await chromium.launch({ executablePath: process.env.CHROMIUM, args: ['--no-sandbox'] });
const p = await b.newPage();
for (const q of ['drag and drop', 'DosOpen']) {
  await p.goto('file:///tmp/corpus-site/search.html?q=' + encodeURIComponent(q));
  await p.waitForFunction(() => !document.getElementById('summary').textContent.includes('checking') && document.getElementById('summary').textContent);
  console.log(q, await p.$$eval('#results > li', (l) => l.slice(0, 6).map((x) => x.querySelector('a').textContent + ' | ' + x.querySelector('.where').textContent.slice(0, 50))));
}
await b.close();
