// zamu-host.exe --view under Wine, its page opened by the Linux chromium: the page draws the
// built-in tracker's blobs (a screenshot goes to the artefacts), answers 403 to a request for
// another Host, closes a connection that never sends its request, keeps a second server off its
// port, and Ctrl-C ends the host cleanly with a viewer still connected.
//
//   node view_page.test.mjs --host-exe ZAMU_HOST_EXE --xtra ZAMU_X32 --wine-run WINE_RUN
//                           --artefacts DIR
//
// Exits 77 (skipped) when chromium or puppeteer-core is missing, unless
// ZAMU_REQUIRE_BROWSER_TEST is set, as the test command sets it: then that is a failure.
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { blobsInColour, pageWithTrails } from '../browser/blob_view_checks.mjs';
import { checker, launchBrowser, patience, start } from '../browser/harness.mjs';

const name = 'view_page.test';
const { values: opts } = parseArgs({
  options: {
    'host-exe': { type: 'string' }, xtra: { type: 'string' }, 'wine-run': { type: 'string' },
    artefacts: { type: 'string' },
  },
});
for (const option of ['host-exe', 'xtra', 'wine-run', 'artefacts']) {
  if (!opts[option]) { console.error(`${name}: --${option} is needed`); process.exit(2); }
}
const { check, finish } = checker();

// A GET of the page naming `hostHeader`: its status, or the error that ended it.
function statusFor(url, hostHeader) {
  return new Promise(resolve => {
    const request = http.get(url, { headers: { Host: hostHeader }, timeout: patience }, response => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    });
    request.on('timeout', () => request.destroy(new Error('no answer in time')));
    request.on('error', error => resolve(error.message));
  });
}

// A connection that sends nothing: true once the server closed it, false at the deadline.
function closedWhenSilent(port) {
  return new Promise(resolve => {
    const socket = net.connect(port, '127.0.0.1');
    const timer = setTimeout(() => { socket.destroy(); resolve(false); }, patience);
    socket.on('error', () => {});
    socket.on('close', () => { clearTimeout(timer); resolve(true); });
    socket.resume();
  });
}

// A second zamu-host.exe asking for the same port: its status and what it said.
function secondServer(port) {
  return new Promise(resolve => {
    execFile(opts['wine-run'], [opts['host-exe'], '--xtra', opts.xtra, `--view=${port}`,
      '--duration', '5'], { timeout: patience }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stderr });
    });
  });
}

mkdirSync(opts.artefacts, { recursive: true });
const { newPage, close } = await launchBrowser(name);
let host = null;
try {
  host = start(opts['wine-run'], ['--live', opts['host-exe'], '--xtra', opts.xtra,
    '--view=127.0.0.1:0']);
  const [, url] = await host.waitFor(/the view is at (http:\/\/\S+)/);
  const port = Number(new URL(url).port);
  check(url.startsWith('http://127.0.0.1:'), `zamu-host.exe serves on loopback: ${url}`);

  const page = await pageWithTrails(newPage, url);
  const drawn = await page.evaluate(blobsInColour);
  check(drawn.blobs > 0 && drawn.inColour >= Math.ceil(0.9 * drawn.blobs),
    `the canvas shows the blobs in the connection's colour (${drawn.inColour} of ${drawn.blobs})`);
  const address = await page.$eval('tr[data-cid="1"] .address', cell => cell.textContent);
  check(/^127\.0\.0\.1:\d+$/.test(address), `the panel shows the tracker's address (${address})`);
  await page.screenshot({ path: join(opts.artefacts, 'win32-blob-view-1280x720.png') });

  check(await statusFor(url, `localhost:${port}`) === 200, 'a request for localhost is answered');
  const foreign = await statusFor(url, `rebound.example:${port}`);
  check(foreign === 403, `a request for another Host is refused with 403 (${foreign})`);
  check(await closedWhenSilent(port), 'a connection that sends no request is closed');

  const framesBefore = await page.evaluate(() => window.blobView.frames);
  const second = await secondServer(port);
  check(second.code === 1 && /another program holds the port/.test(second.stderr),
    `a second zamu-host.exe on the port fails, saying so (status ${second.code}: ` +
    `${second.stderr.trim().split('\n').pop()})`);
  await page.waitForFunction(before => window.blobView.frames > before, { polling: 100 },
    framesBefore);
  check(true, 'the page still gets frames');

  // Ctrl-C with the page still watching. Wine's own loader was seen to die of SIGSEGV now and
  // then while a finished program exits on a busy machine (scripts/win32/wine-run.sh runs such a
  // program again); after the summary that is Wine's end, not the program's.
  const exit = await host.stop();
  const summary = /zamu-host: events: 1 opened, 0 failed, 0 closed, \d+ frames/.test(host.err);
  const wineCrashed = exit.signal === 'SIGSEGV' || exit.code === 139;
  if (wineCrashed && summary) console.log('note: Wine itself crashed after the summary');
  check((exit.code === 130 || wineCrashed) && summary,
    `Ctrl-C ends zamu-host.exe with 130 after the summary (${JSON.stringify(exit)})`);
  await page.close();
} catch (error) {
  check(false, error.stack || String(error));
} finally {
  await close();
  if (host && !host.exit) await host.stop();
}
finish();
