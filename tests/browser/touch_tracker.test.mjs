// zamu-tracker touch in a real browser: Debian's chromium, headless, driven by puppeteer-core
// with touch emulation, and zamu-host --json reading the frames the module delivers. Two
// fingers move along known paths, one lifts, the page closes; requests without the token are
// refused. Saves screenshots of the page on a phone, light and dark, as artefacts.
//
//   node touch_tracker.test.mjs --tracker ZAMU_TRACKER --host ZAMU_HOST --xtra XTRA \
//        --artefacts DIR
import { mkdirSync } from 'node:fs';
import { get } from 'node:http';
import { join } from 'node:path';

import { checker, launchBrowser, start, testOptions } from './harness.mjs';

const name = 'touch_tracker.test';
const opts = testOptions(name);
const { check, finish } = checker();
const side = { width: 400, height: 800 };
const tolerance = 1 / 1000;  // of the side

// A phone's window; the touch area is all of it.
const phone = { ...side, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// Two fingers: A left to right across the upper part, B upwards through the middle.
const steps = 9;
const pathA = i => ({ x: 40 + 40 * i, y: 200 });
const pathB = i => ({ x: 200, y: 700 - 50 * i });
const near = (blob, point) => Math.abs(blob.x - point.x / side.width) <= tolerance &&
  Math.abs(blob.y - point.y / side.height) <= tolerance;

function status(url) {
  return new Promise((resolve, reject) => {
    get(url, response => { response.resume(); resolve(response.statusCode); }).on('error', reject);
  });
}

mkdirSync(opts.artefacts, { recursive: true });
const running = [];
const { newPage, close } = await launchBrowser(name);
try {
  const tool = start(opts.tracker, ['touch', '--listen', '127.0.0.1:0', '--port', '0', '--token',
    '-v']);
  running.push(tool);
  const [, url] = await tool.waitFor(/touch page: (\S+)\r?\n/, 'out');
  const [, framesAt] = await tool.waitFor(/frames on (\S+)\r?\n/, 'out');
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]{32}$/.test(url), `the page's URL carries a 128-bit token: ${url}`);
  const host = start(opts.host, ['--xtra', opts.xtra, '--json', framesAt]);
  running.push(host);
  await host.waitForLine(line => line === '{"CMD":0,"CID":1}', 0, 'the connection');
  await tool.waitFor(/client 127\.0\.0\.1:\d+ connected/);

  // The frames zamu-host printed, in order: `frameWhere` waits for the next one `test` takes;
  // every frame on the way goes to `watch`.
  let nextLine = 1;
  const frameWhere = async (test, what, watch = () => {}) => {
    const [blobs, index] = await host.waitForLine(line => {
      const event = JSON.parse(line);
      if (event.CMD !== 3) throw new Error(`not a frame: ${line}`);
      return test(event.VEV) ? event.VEV : null;
    }, nextLine, what);
    for (let i = nextLine; i <= index; i++) watch(JSON.parse(host.lines[i]).VEV);
    nextLine = index + 1;
    return blobs;
  };

  const page = await newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
  await page.setViewport(phone);
  const response = await page.goto(url, { waitUntil: 'domcontentloaded' });
  const policy = response.headers()['content-security-policy'] || '';
  check(response.status() === 200 && policy.includes("default-src 'none'") &&
    policy.includes("script-src 'self'") && !policy.includes('unsafe'),
  `the page comes with a strict Content-Security-Policy (${policy})`);
  await page.waitForFunction(() => window.touchPage?.state === 'linked', { polling: 50 });
  const layout = await page.evaluate(() => ({
    touchAction: getComputedStyle(document.getElementById('area')).touchAction,
    fits: document.documentElement.scrollHeight <= innerHeight &&
      document.documentElement.scrollWidth <= innerWidth,
    zoom: document.querySelector('meta[name=viewport]').content,
    status: document.getElementById('status').textContent,
  }));
  check(layout.touchAction === 'none' && layout.fits && layout.zoom.includes('user-scalable=no'),
    `the page fills the phone's screen, without scrolling or zoom (${JSON.stringify(layout)})`);
  check(layout.status === 'linked', `the page shows its link (${layout.status})`);

  const touch = await page.createCDPSession();
  const points = (i, which = 'AB') => [
    ...(which.includes('A') ? [{ ...pathA(i), id: 0 }] : []),
    ...(which.includes('B') ? [{ ...pathB(i), id: 1 }] : []),
  ];
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
  const first = await frameWhere(blobs => blobs.length === 2 &&
    blobs.some(b => near(b, pathA(0))) && blobs.some(b => near(b, pathB(0))), 'two fingers down');
  const idA = first.find(b => near(b, pathA(0))).id, idB = first.find(b => near(b, pathB(0))).id;
  check(idA !== idB, `two fingers, two ids (${idA}, ${idB})`);

  // Every frame on the way has both ids, each on its own path.
  let offPath = 0, framesSeen = 0;
  const onPaths = blobs => {
    framesSeen++;
    const a = blobs.find(b => b.id === idA), b = blobs.find(b => b.id === idB);
    if (blobs.length !== 2 || !a || !b || Math.abs(a.y - 0.25) > tolerance ||
        Math.abs(b.x - 0.5) > tolerance) offPath++;
  };
  let followed = 0;
  for (let i = 1; i < steps; i++) {
    await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(i) });
    await frameWhere(blobs => blobs.some(b => b.id === idA && near(b, pathA(i))) &&
      blobs.some(b => b.id === idB && near(b, pathB(i))), `step ${i}`, onPaths);
    followed++;
    if (i === 4) {
      const circles = await page.$$eval('.touch', list => list.map(c => c.textContent).sort());
      check(circles.join() === [idA, idB].map(String).sort().join(),
        `a circle with its id under each finger (${circles.join(', ')})`);
      await page.screenshot({ path: join(opts.artefacts, 'touch-phone.png') });
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      const dark = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      check(dark === 'rgb(17, 20, 27)', `a dark theme (${dark})`);
      await page.screenshot({ path: join(opts.artefacts, 'touch-phone-dark.png') });
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    }
  }
  check(followed === steps - 1 && offPath === 0,
    `both ids follow their paths within 1/1000 of the side (${followed} steps, ${framesSeen} frames, ${offPath} off)`);

  // B lifts: its id leaves, A keeps its own and moves on.
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd',
    touchPoints: points(steps - 1, 'B') });
  const lifted = await frameWhere(blobs => blobs.length === 1, 'one finger lifted');
  check(lifted[0].id === idA && near(lifted[0], pathA(steps - 1)),
    `the lifted finger's id leaves the stream (${JSON.stringify(lifted)})`);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchMove',
    touchPoints: [{ x: 380, y: 200, id: 0 }] });
  const moved = await frameWhere(blobs => blobs.length === 1 && near(blobs[0], { x: 380, y: 200 }),
    'the other finger moving on');
  check(moved[0].id === idA, 'the finger still down keeps its id');

  // The page closes with a finger down: the stream is empty at once.
  await page.close();
  const empty = await frameWhere(blobs => blobs.length === 0, 'the empty frame');
  check(empty.length === 0, 'closing the page empties the stream');
  check(errors.length === 0, `no errors on the page (${errors.join('; ')})`);

  // Requests without the token, or with a wrong one.
  const bare = url.replace(/\?.*/, '');
  const refusals = [await status(bare), await status(`${bare}touch.js`),
    await status(`${bare}?t=${'0'.repeat(32)}`)];
  check(refusals.every(code => code === 403), `requests without the token get 403 (${refusals})`);

  for (const [proc, what] of [[host, 'zamu-host'], [tool, 'zamu-tracker touch']]) {
    const exit = await proc.stop();
    // 130 = 128 + SIGINT: what shells expect of a program that Ctrl-C ended.
    check(exit.code === 130, `${what} ended cleanly on Ctrl-C (${JSON.stringify(exit)})`);
  }
  check(/1 pages linked, \d+ frames sent/.test(tool.err) && / 3 refused \(no valid token\)/.test(tool.err),
    `the tool counted the page and the refusals (${tool.err.trim().split('\n').pop()})`);
} catch (error) {
  check(false, error.stack || String(error));
} finally {
  await close();
  for (const proc of running) if (!proc.exit) await proc.stop();
}
finish();
