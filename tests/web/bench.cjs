// Figures of the web build in headless Chromium (scripts/web --bench): the download as a server
// would send it (gzip), the time from navigation to the first drawn game frame (median of five
// fresh loads), and the busy benchmark stage's frame time in the page.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const h = require('./harness.cjs');

function median(v) { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }

(async () => {
  let total = 0, raw = 0;
  for (const f of ['knife.html', 'knife.js', 'knife.wasm', 'knife.data']) {
    const body = fs.readFileSync(path.join(h.WEB, f));
    const gz = zlib.gzipSync(body, { level: 9 }).length;
    raw += body.length;
    total += gz;
    console.log(`download: ${f} ${(body.length / 1e6).toFixed(2)} MB, gzip ${(gz / 1e6).toFixed(2)} MB`);
  }
  console.log(`download: total ${(raw / 1e6).toFixed(2)} MB, gzip ${(total / 1e6).toFixed(2)} MB`);

  const env = await h.launch();
  try {
    const first = [];
    for (let i = 0; i < 5; ++i) {
      const g = await h.openGame(env, { width: 390, height: 844 });
      first.push(await g.page.evaluate(() => Module.firstFrameMs));
      await g.ctx.close();
    }
    console.log(`first_frame: median ${median(first).toFixed(0)} ms from navigation (${first.map((v) => v.toFixed(0)).join(' ')})`);

    const ctx = await env.browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
    const line = new Promise((resolve) => page.on('console', (m) => { if (/^busy_stage:/.test(m.text())) resolve(m.text()); }));
    await page.goto(`${env.url}/knife_bench.html`);
    // The page's own frame rhythm while the stage runs: the time between animation frames, which
    // includes the browser drawing the canvas (the steps themselves are timed inside the game).
    await page.waitForFunction(() => window.Module && Module.gameFrames >= 120, { timeout: 120000, polling: 50 });
    const gaps = await page.evaluate(() => new Promise((resolve) => {
      const out = [];
      let last = performance.now();
      function tick(now) {
        out.push(now - last);
        last = now;
        if (out.length < 600) requestAnimationFrame(tick); else resolve(out);
      }
      requestAnimationFrame(tick);
    }));
    gaps.shift();
    const sorted = [...gaps].sort((a, b) => a - b);
    console.log(`page_frames: median ${median(gaps).toFixed(1)} ms between animation frames, p99 ${sorted[Math.floor(sorted.length * 0.99)].toFixed(1)} ms (${gaps.length} frames)`);
    const result = await Promise.race([line, h.sleep(240000).then(() => 'busy_stage: no result in 240 s')]);
    console.log(result);
    await page.screenshot({ path: path.join(h.WEB, 'busy_stage.png') });
    await ctx.close();
  } finally {
    await env.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
