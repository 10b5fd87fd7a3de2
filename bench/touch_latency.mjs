// The touch page's latency: from a touch dispatched in Chromium (headless, touch emulation over
// the DevTools protocol) to its frame whole at a client of the frame port, on loopback. One
// finger moves to a new place 1,000 times, each move once the last one's frame has come; the
// client cuts frames at their end marker (the bytes 43 43 56 00) as the module does.
//
//   node bench/touch_latency.mjs --tracker build-release/tools/zamu-tracker/zamu-tracker \
//        [--touches 1000]
//
// Uses the browser tests' puppeteer-core (tests/browser: npm ci, or
// scripts/install-browser-test-deps.sh) and Debian's chromium. Besides the whole way it splits
// it at the page's send of the report, from the page's clock and this one's, both since the
// epoch (to about a millisecond: the browser's processes and this one align them each).
import { connect } from 'node:net';
import { parseArgs } from 'node:util';
import { performance } from 'node:perf_hooks';

import { launchBrowser, start } from '../tests/browser/harness.mjs';

const { values: opts } = parseArgs({
  options: { tracker: { type: 'string' }, touches: { type: 'string', default: '1000' } },
});
if (!opts.tracker) { console.error('touch_latency: --tracker is needed'); process.exit(2); }
const touches = Number(opts.touches);
const side = { width: 400, height: 800 };

const tool = start(opts.tracker, ['touch', '--listen', '127.0.0.1:0', '--port', '0']);
const [, url] = await tool.waitFor(/touch page: (\S+)\n/, 'out');
const [, port] = await tool.waitFor(/frames on 127\.0\.0\.1:(\d+)\n/, 'out');

// The frame client: every frame whole, with the time its last byte came.
const marker = Buffer.from([0x43, 0x43, 0x56, 0x00]);
let pending = Buffer.alloc(0);
let waiter = null;
const client = connect(Number(port), '127.0.0.1');
client.setNoDelay(true);
client.on('data', chunk => {
  const now = performance.now();
  pending = Buffer.concat([pending, chunk]);
  for (let end = pending.indexOf(marker); end >= 0; end = pending.indexOf(marker)) {
    const frame = pending.subarray(0, end);
    pending = pending.subarray(end + 4);
    const count = frame[0];
    const xs = [];
    for (let i = 0; i < count; i++) xs.push(frame.readFloatLE(4 + 24 * i + 4));
    if (waiter && waiter.test(xs)) { waiter.resolve(now); waiter = null; }
  }
});
await new Promise(resolve => client.on('connect', resolve));

const { browser, close } = await launchBrowser('touch_latency');
const page = await browser.newPage();
await page.setViewport({ ...side, isMobile: true, hasTouch: true });
await page.goto(url);
await page.waitForFunction(() => window.touchPage?.state === 'linked');
const cdp = await page.createCDPSession();
const frameWith = x => new Promise(resolve => {
  waiter = { test: xs => xs.some(v => Math.abs(v - x / side.width) < 1e-4), resolve };
});

await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart',
  touchPoints: [{ x: 10, y: 400, id: 0 }] });
await frameWith(10);
const epoch = t => performance.timeOrigin + t;  // the page's clock is since the epoch too
const latencies = [], transport = [], inBrowser = [];
for (let i = 1; i <= touches; i++) {
  const x = 10 + (i * 37) % 380;  // a new place each time
  const arrived = frameWith(x);
  const sent = performance.now();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
    touchPoints: [{ x, y: 400, id: 0 }] });
  const at = await arrived;
  latencies.push(at - sent);
  // The page's report of this place: from its send to the frame whole at the client.
  const reports = await page.evaluate(() => window.touchPage.sent.splice(0));
  const report = reports.find(([, rx]) => Math.abs(rx - x / side.width) < 1e-6);
  if (report) {
    transport.push(epoch(at) - report[0]);
    inBrowser.push(report[0] - epoch(sent));
  }
}
await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
await close();
client.destroy();
await tool.stop();

function summary(what, values) {
  values.sort((a, b) => a - b);
  const q = p => values[Math.min(values.length - 1, Math.floor(p * values.length))].toFixed(2);
  console.log(`${what} (${values.length}): p50 ${q(0.5)} ms, p90 ${q(0.9)} ms, p99 ${q(0.99)} ms, ` +
    `max ${q(1)} ms`);
}
summary('touch dispatched -> frame whole at the client', latencies);
summary("touch dispatched -> report sent by the page", inBrowser);
summary('report sent by the page -> frame whole at the client', transport);
