// What the browser tests share: the web build served on a free loopback port, Debian's chromium
// driven headless by puppeteer-core (never a downloaded browser), one fresh profile per run, a
// fresh browser context (its own IndexedDB) per test, and helpers that read the game's state.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');
const { startServer } = require('./serve.cjs');

const ROOT = path.resolve(__dirname, '../..');
const WEB = process.env.KNIFE_WEB_BUILD || path.join(ROOT, 'build/web');
const DESKTOP = process.env.KNIFE_DESKTOP_BUILD || path.join(ROOT, 'build/release');
const CHROMIUM = process.env.KNIFE_CHROMIUM || '/usr/bin/chromium';

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'knife-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to start as root; only then is it turned off.
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
  const { server, url } = await startServer(WEB);
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120000 });
  } catch (e) {
    server.close();
    throw e;
  }
  return {
    url,
    browser,
    async close() {
      await browser.close().catch(() => {});
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the game in a browser context of its own, with every console error and page error
// collected. `query`: program flags (arg) and variables (env) for the page.
async function openGame(env, { width, height, args = [], vars = {}, context } = {}) {
  const ctx = context || await env.browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: false, hasTouch: true });
  const errors = [];
  const log = [];
  page.on('console', (m) => {
    log.push(`[${m.type()}] ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  const q = new URLSearchParams();
  for (const a of args) q.append('arg', a);
  // Nothing leaves the machine: the remote identifiers' download is off.
  for (const [k, v] of Object.entries({ KNIFE_REMOTE_IDS_URL: '', ...vars })) q.append('env', `${k}=${v}`);
  await page.goto(`${env.url}/knife.html?${q}`, { waitUntil: 'load' });
  // The game is running once its first frame has been stepped.
  await page.waitForFunction(() => window.Module && Module.gameFrames >= 1, { timeout: 60000, polling: 50 });
  return { page, ctx, errors, log, query: q.toString() };
}

async function waitFrames(page, n, timeout = 60000) {
  await page.waitForFunction((k) => window.Module && Module.gameFrames >= k, { timeout, polling: 50 }, n);
}

// What can be tapped now: [{name, x, y}] in page pixels.
async function clickables(page) {
  return JSON.parse(await page.evaluate(() => (window.Module && Module._knife_clickables ?
    UTF8ToString(Module._knife_clickables()) : '[]')));
}

async function waitFor(page, name, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const c = (await clickables(page)).find((e) => e.name === name);
    if (c) return c;
    if (Date.now() > end) {
      const names = (await clickables(page)).map((e) => e.name).join(' ');
      throw new Error(`no '${name}' to tap after ${timeout} ms (on screen: ${names})`);
    }
    await sleep(100);
  }
}

// Where an active object is on the page: {x, y, w, h} (top-left origin) or null.
async function rectOf(page, name) {
  return JSON.parse(await page.evaluate((n) => Module.ccall('knife_rect', 'string', ['string'], [n]), name));
}

// The texts on show: [{name, text}].
async function texts(page) {
  return JSON.parse(await page.evaluate(() => UTF8ToString(Module._knife_texts())));
}

// A tap by touch (the phone's way) on the middle of a named control.
async function tap(page, name, timeout) {
  const c = await waitFor(page, name, timeout);
  await page.touchscreen.tap(c.x, c.y);
  return c;
}

// Waits until a copy of the saves to IndexedDB has finished after this moment and nothing has
// been written or copied for a second since (a commit may follow a host's late answer).
async function waitSaved(page, timeout = 30000) {
  const before = await page.evaluate(() => Module.savesSynced || 0);
  await page.waitForFunction((b) => (Module.savesSynced || 0) > b, { timeout, polling: 50 }, before);
  await page.waitForFunction(() => {
    const quiet = !Module.savesDirty && !Module.savesBusy;
    if (!quiet) Module.quietSince = undefined;
    else if (Module.quietSince === undefined) Module.quietSince = performance.now();
    return quiet && performance.now() - Module.quietSince > 1000;
  }, { timeout, polling: 50 });
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

function readPng(file) { return PNG.sync.read(fs.readFileSync(file)); }
function decodePng(buf) { return PNG.sync.read(buf); }

// The share of pixels whose largest channel difference is above `tolerance` (0..255).
function pixelDifference(a, b, tolerance) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`sizes differ: ${a.width}x${a.height} vs ${b.width}x${b.height}`);
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
      Math.abs(a.data[i + 2] - b.data[i + 2]));
    if (d > tolerance) ++differing;
  }
  return differing / (a.width * a.height);
}

module.exports = {
  ROOT, WEB, DESKTOP, launch, openGame, waitFrames, clickables, rectOf, texts, waitFor, tap, waitSaved, sleep, readPng,
  decodePng, pixelDifference,
};
