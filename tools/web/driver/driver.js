// Plays a KOR game's page in Debian's headless chromium, driven through the
// DevTools protocol (puppeteer-core, pinned in package.json beside this
// file; it downloads no browser), for the browser test stage
// (tools/stages/web.sh):
//   node driver.js --page DIR [--query Q] [--viewport WxH] [--keys LIST]
//                  [--timeout S] [--fetch NAME=DEST]... [--canvas OUT.png]
//                  [--compare WANT.png [--tolerance N] [--region X,Y,W,H]]
//                  [--expect-status N] [--fps-min F] [--exact-window]
// The folder DIR is served on 127.0.0.1 (a port of its own) and
// index.html?Q opened; the driver waits until the game has ended (or
// failed, or the timeout), then reads the canvas in the game's own pixels
// and the files named by --fetch out of the game's file system.
//   --keys LIST      real key presses once the game runs: a comma-separated
//                    list of KEY:MS (held MS milliseconds), wait:MS, or KEY
//                    (pressed once); KEY as in KeyboardEvent.code (ArrowRight)
//   --compare        the canvas against a PNG (8-bit RGB or RGBA, as the
//                    toolkit saves them): without --tolerance every pixel must
//                    be the same; with it, pixels may differ by at most N
//                    levels, and only inside --region
//   --exact-window   with --viewport of the game's size: the canvas must be
//                    the whole window, at 1:1, at the top-left, nothing over it
// Prints one JSON line (the result) and exits 0 when every check held, 1
// when one did not, 2 when the browser could not run.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const png = require('./png.js');

function parse(argv) {
  const o = { query: '', timeout: 120, fetch: [], keys: '', tolerance: -1 };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const v = () => {
      if (i + 1 >= argv.length) throw new Error(a + ' wants a value');
      return argv[++i];
    };
    if (a === '--page') o.page = v();
    else if (a === '--query') o.query = v();
    else if (a === '--viewport') o.viewport = v();
    else if (a === '--keys') o.keys = v();
    else if (a === '--timeout') o.timeout = Number(v());
    else if (a === '--fetch') o.fetch.push(v());
    else if (a === '--canvas') o.canvas = v();
    else if (a === '--compare') o.compare = v();
    else if (a === '--tolerance') o.tolerance = Number(v());
    else if (a === '--region') o.region = v().split(',').map(Number);
    else if (a === '--expect-status') o.expectStatus = Number(v());
    else if (a === '--fps-min') o.fpsMin = Number(v());
    else if (a === '--exact-window') o.exactWindow = true;
    else throw new Error('unknown argument ' + a);
  }
  if (!o.page) throw new Error('--page DIR is needed');
  return o;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  const o = parse(process.argv);
  const puppeteer = require('puppeteer-core');
  const chromium = process.env.KOR_CHROMIUM || '/usr/bin/chromium';
  const server = await serve(path.resolve(o.page));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kor-web-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: chromium, headless: false, args: args });
  } catch (e) {
    console.log(JSON.stringify({ ok: false, browser: false, error: String(e.message || e).split('\n')[0] }));
    server.close();
    process.exit(2);
  }
  const result = { ok: true, failures: [] };
  const fail = (what) => { result.ok = false; result.failures.push(what); };
  try {
    const page = await browser.newPage();
    if (o.viewport) {
      const [w, h] = o.viewport.split('x').map(Number);
      await page.setViewport({ width: w, height: h });
    }
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e.message || e)));
    const url = 'http://127.0.0.1:' + server.address().port + '/index.html' + (o.query ? '?' + o.query : '');
    await page.goto(url, { waitUntil: 'load' });
    const state = () => page.evaluate(() => window.korWeb ? window.korWeb.state : 'none');
    const started = Date.now();
    const deadline = started + o.timeout * 1000;
    while (Date.now() < deadline && (await state()) === 'loading') await sleep(20);
    result.loadMs = Date.now() - started;

    if (o.exactWindow) {
      await sleep(200);
      const w = await page.evaluate(() => {
        const c = document.getElementById('game');
        const r = c.getBoundingClientRect();
        const pts = [[0, 0], [r.width - 1, 0], [0, r.height - 1], [r.width - 1, r.height - 1], [r.width / 2, r.height / 2]];
        return { x: r.left, y: r.top, w: r.width, h: r.height, cw: c.width, ch: c.height,
          vw: window.innerWidth, vh: window.innerHeight,
          over: pts.filter((p) => document.elementFromPoint(p[0], p[1]) !== c).length };
      });
      result.window = w;
      if (w.x !== 0 || w.y !== 0 || w.w !== w.cw || w.h !== w.ch || w.vw !== w.cw || w.vh !== w.ch || w.over !== 0) {
        fail('the canvas is not the whole window at 1:1: ' + JSON.stringify(w));
      }
    }

    if (o.keys) {
      // The game reacts: the frames keep coming while keys are held.
      await page.focus('#game');
      for (const item of o.keys.split(',')) {
        const [key, ms] = item.split(':');
        if (key === 'wait') await sleep(Number(ms));
        else if (ms !== undefined) {
          await page.keyboard.down(key);
          await sleep(Number(ms));
          await page.keyboard.up(key);
        } else {
          await page.keyboard.press(key);
        }
      }
    }

    let s;
    while (Date.now() < deadline && ((s = await state()) === 'running' || s === 'loading')) await sleep(50);
    const web = await page.evaluate(() => ({ state: window.korWeb.state, status: window.korWeb.status,
      frames: window.korWeb.frames, fps: window.korWeb.fps, log: window.korWeb.log }));
    result.state = web.state;
    result.status = web.status;
    result.frames = web.frames;
    result.fps = Math.round(web.fps * 10) / 10;
    result.log = web.log.slice(-20);
    result.seconds = (Date.now() - started) / 1000;
    if (errors.length) result.pageErrors = errors;
    if (web.state !== 'ended') fail('the game did not end (state ' + web.state + ' after ' + o.timeout + ' s)');
    if (o.expectStatus !== undefined && web.status !== o.expectStatus) fail('exit status ' + web.status + ', not ' + o.expectStatus);
    if (o.fpsMin !== undefined && !(web.fps >= o.fpsMin)) fail('the page ran at ' + result.fps + ' fps, under ' + o.fpsMin);

    for (const f of o.fetch) {
      const [name, dest] = f.split('=');
      const data = await page.evaluate((n) => { try { return window.korWeb.readFile(n); } catch (e) { return null; } }, name);
      if (data === null) fail('the game wrote no ' + name);
      else fs.writeFileSync(dest || path.basename(name), Buffer.from(data, 'base64'));
    }

    // The canvas in the game's own pixels.
    const shot = await page.evaluate(() => {
      const c = document.getElementById('game');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let i = 0; i < d.length; i += 32768) text += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
      return { w: c.width, h: c.height, data: btoa(text) };
    });
    const rgba = Buffer.from(shot.data, 'base64');
    result.canvas = shot.w + 'x' + shot.h;
    if (o.canvas) fs.writeFileSync(o.canvas, png.encode(shot.w, shot.h, rgba));
    if (o.compare) {
      const want = png.decode(fs.readFileSync(o.compare));
      if (want.width !== shot.w || want.height !== shot.h) {
        fail('the canvas is ' + result.canvas + ', ' + o.compare + ' ' + want.width + 'x' + want.height);
      } else {
        let differ = 0, outside = 0, max = 0;
        const r = o.region || [0, 0, shot.w, shot.h];
        for (let y = 0; y < shot.h; y++) {
          for (let x = 0; x < shot.w; x++) {
            const i = (y * shot.w + x) * 4, j = (y * shot.w + x) * want.channels;
            const d = Math.max(Math.abs(rgba[i] - want.pixels[j]), Math.abs(rgba[i + 1] - want.pixels[j + 1]),
              Math.abs(rgba[i + 2] - want.pixels[j + 2]));
            if (d === 0) continue;
            differ++;
            max = Math.max(max, d);
            if (x < r[0] || y < r[1] || x >= r[0] + r[2] || y >= r[1] + r[3]) outside++;
          }
        }
        result.differ = differ;
        result.maxLevels = max;
        if (o.tolerance < 0 && differ !== 0) fail(differ + ' pixels differ from ' + path.basename(o.compare) + ' (by up to ' + max + ' levels)');
        if (o.tolerance >= 0 && (max > o.tolerance || outside > 0)) {
          fail(differ + ' pixels differ by up to ' + max + ' levels, ' + outside + ' outside the region ' + r.join(','));
        }
      }
    }
  } catch (e) {
    fail(String(e.message || e));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(JSON.stringify(result));
  process.exit(result.ok ? 0 : 1);
}

main().catch((e) => {
  console.log(JSON.stringify({ ok: false, error: String(e.message || e) }));
  process.exit(1);
});
