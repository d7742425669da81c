// The web build in a real headless Chromium: it loads without a console error, its first frames
// look like the desktop program's, a player plays a stage by taps and scratches a card by a
// stroke, a reload keeps the progress and the balance, and the layout fills a phone and a laptop
// window and follows a resize.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness.cjs');

let env;
before(async () => { env = await h.launch(); });
after(async () => { if (env) await env.close(); });

const SHOTS = process.env.KNIFE_WEB_SHOTS || '';  // a folder: the screens are also saved there
async function keepShot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name) });
}

// The same run in both: a fresh start in money mode, stopped after FRAMES frames.
const FRAMES = 90;
const FIRST_RUN = ['--mode', 'money', '--seed', '5', '--frames', String(FRAMES)];

test('the first frames are drawn without a console error and look like the desktop program\'s', async (t) => {
  const width = 390, height = 844;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'knife-ref-'));
  try {
    const ref = path.join(tmp, 'desktop.png');
    execFileSync(path.join(h.DESKTOP, 'knife'), ['--headless', ...FIRST_RUN, '--width', String(width), '--height',
      String(height), '--save-dir', path.join(tmp, 'save'), '--screenshot', ref, '--quiet'],
    { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', KNIFE_REMOTE_IDS_URL: '' }, stdio: 'pipe' });

    const g = await h.openGame(env, { width, height, args: FIRST_RUN });
    await g.page.waitForFunction(() => Module.gameQuit === true, { timeout: 60000, polling: 50 });
    const frames = await g.page.evaluate(() => Module.gameFrames);
    assert.equal(frames, FRAMES, 'the page stopped after the frames it was asked for');
    const shot = h.decodePng(await g.page.screenshot({ type: 'png' }));
    const desktop = h.readPng(ref);
    // Both draw the same scene with the same fonts and art; the browser's WebGL and the
    // desktop's software renderer blend and filter a little differently. At most 3% of the pixels
    // may differ by more than 48 of 255 in a channel: a missing panel, text or backdrop is far more.
    const share = h.pixelDifference(shot, desktop, 48);
    t.diagnostic(`pixels differing from the desktop's picture by more than 48: ${(share * 100).toFixed(2)}%`);
    assert.ok(share < 0.03, `${(share * 100).toFixed(2)}% of the pixels differ from the desktop's picture`);
    assert.deepEqual(g.errors, [], 'no console error');
    await g.ctx.close();
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// The newcomer guide and the first reward, then home: the start every scripted session shares.
async function throughTheWelcome(page) {
  await h.tap(page, 'CloseBtn');
  await h.tap(page, 'm_ClickOutBtn');
  await h.waitFor(page, 'playBtn');
}

async function onScreen(page) { return (await h.clickables(page)).map((c) => c.name); }

test('a stage is played by taps and a scratch card is scratched by a mouse stroke', async () => {
  const g = await h.openGame(env, { width: 390, height: 844, args: ['--mode', 'money', '--seed', '3'] });
  const { page } = g;
  await throughTheWelcome(page);
  await keepShot(page, 'web_home_390x844.png');
  await h.tap(page, 'playBtn');
  // In a stage nothing is named: a tap anywhere throws. Tap until the stage is over (cleared:
  // the next level's number; lost: the continue offer), as a player would.
  const label = async (name) => ((await h.texts(page)).find((t) => t.name === name) || {}).text;
  await h.waitFrames(page, (await page.evaluate(() => Module.gameFrames)) + 30);
  assert.equal(await label('lblStage'), 'LEVEL 1');
  assert.equal(await label('lblScore'), '0');
  let ended = '';
  for (let i = 0; i < 60 && !ended; ++i) {
    await page.touchscreen.tap(195, 560);
    await h.sleep(450);
    const names = await onScreen(page);
    if (names.includes('watchAdBtn') || names.includes('noThanksBtn')) ended = 'lost';
    else if ((await label('lblStage')) === 'LEVEL 2') ended = 'cleared';
    if (i === 2) await keepShot(page, 'web_stage_390x844.png');
  }
  assert.ok(ended, `the first stage was neither cleared nor lost after 60 taps (texts: ${JSON.stringify(await h.texts(page))})`);
  assert.ok(Number(await label('lblScore')) > 0, 'the taps threw knives that stuck (the score went up)');
  assert.deepEqual(g.errors, [], 'no console error');
  await g.ctx.close();

  // The lucky draw's scratch cards, scratched with the mouse.
  const d = await h.openGame(env, { width: 390, height: 844, args: ['--mode', 'money', '--seed', '3'] });
  await throughTheWelcome(d.page);
  await h.tap(d.page, 'ggkBtn');
  const card = await h.waitFor(d.page, 'card0');
  await d.page.touchscreen.tap(card.x, card.y);
  const close = await h.waitFor(d.page, 'closeBtn');
  await keepShot(d.page, 'web_luckydraw_390x844.png');
  // Rub the open card's cover with the mouse, row after row, as a finger would, until the prize
  // shows.
  const cover = await h.rectOf(d.page, 'maskImage');
  assert.ok(cover && cover.w > 50 && cover.h > 50, `the card's cover is on the screen (${JSON.stringify(cover)})`);
  for (let stroke = 0; stroke < 12 && !(await h.clickables(d.page)).some((c) => c.name === 'okBtn'); ++stroke) {
    const y = cover.y + cover.h * (0.5 + (stroke % 6)) / 6;
    const from = cover.x + cover.w * 0.04, to = cover.x + cover.w * 0.96;
    await d.page.mouse.move(stroke % 2 ? to : from, y);
    await d.page.mouse.down();
    await d.page.mouse.move(stroke % 2 ? from : to, y + cover.h * 0.03, { steps: 24 });
    await d.page.mouse.up();
    await h.sleep(100);
  }
  assert.ok(close, 'the card opened');
  await h.waitFor(d.page, 'okBtn', 15000);
  assert.deepEqual(d.errors, [], 'no console error');
  await d.ctx.close();
});

test('a reload keeps the progress and the balance', async () => {
  const g = await h.openGame(env, { width: 390, height: 844, args: ['--mode', 'money', '--seed', '4'] });
  const { page } = g;
  await throughTheWelcome(page);
  await h.waitSaved(page);
  const balance = async () => (await h.texts(page)).filter((t) => /^\$/.test(t.text)).map((t) => t.text).join(' ');
  const shown = await balance();
  await page.reload({ waitUntil: 'load' });
  await h.waitFrames(page, 120);
  const names = await onScreen(page);
  assert.ok(!names.includes('CloseBtn') && !names.includes('m_ClickOutBtn'),
    `the guide and the first reward came back after the reload (on screen: ${names.join(' ')})`);
  assert.ok(names.includes('playBtn'), 'home again after the reload');
  assert.equal(await balance(), shown, 'the balance shown before the reload is shown after it');
  // The cash-reward pages open from home as on the desktop.
  await h.tap(page, 'cashBtn');
  await h.waitFor(page, 'brivoCloseBtn');
  await keepShot(page, 'web_cash_390x844.png');
  assert.deepEqual(g.errors, [], 'no console error');
  await g.ctx.close();
});

test('the layout fills a phone and a laptop window and follows a resize', async () => {
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    const g = await h.openGame(env, { width, height, args: ['--mode', 'money', '--seed', '6'] });
    await throughTheWelcome(g.page);
    const canvas = await g.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { w: r.width, h: r.height, cw: Module.canvas.width, ch: Module.canvas.height };
    });
    assert.deepEqual(canvas, { w: width, h: height, cw: width, ch: height }, `the canvas fills ${width}x${height}`);
    const all = await h.clickables(g.page);
    for (const c of all)
      assert.ok(c.x >= 0 && c.x <= width && c.y >= 0 && c.y <= height, `${c.name} at ${c.x},${c.y} is on the screen`);
    const play = all.find((c) => c.name === 'playBtn');
    assert.ok(Math.abs(play.x - width / 2) < width * 0.05, `the play button is centred (${play.x} of ${width})`);
    if (width === 390) await keepShot(g.page, `web_home_${width}x${height}.png`);
    // The window turns: the layout follows.
    await g.page.setViewport({ width: height, height: width, deviceScaleFactor: 1, hasTouch: true });
    await h.waitFrames(g.page, (await g.page.evaluate(() => Module.gameFrames)) + 20);
    const turned = (await h.clickables(g.page)).find((c) => c.name === 'playBtn');
    assert.ok(turned && Math.abs(turned.x - height / 2) < height * 0.05,
      `after turning to ${height}x${width} the play button is centred again (${turned && turned.x})`);
    assert.deepEqual(g.errors, [], 'no console error');
    await g.ctx.close();
  }
});
