// zamu-host --view in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// Loads the page against the built-in tracker and checks that the panel shows the connection
// and its frames and that the canvas drew the blobs in the connection's colour; then, against
// trackers of its own, that a closed connection and a failed attempt show as such in two tabs.
// Saves screenshots at 1280x720 and in a phone-sized window as artefacts.
//
//   node blob_view.test.mjs --host ZAMU_HOST --tracker ZAMU_TRACKER --xtra XTRA --artefacts DIR
//
// Exits 77 (skipped) when chromium or puppeteer-core is missing, unless
// ZAMU_REQUIRE_BROWSER_TEST is set, as the test command sets it: then that is a failure.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { blobsInColour, pageWithTrails, panelShowsFrames } from './blob_view_checks.mjs';
import { checker, launchBrowser, start, testOptions } from './harness.mjs';

const name = 'blob_view.test';
const opts = testOptions(name);
const { check, finish } = checker();

async function startHost(args) {
  const host = start(opts.host, ['--xtra', opts.xtra, '--view=127.0.0.1:0', ...args]);
  const [, url] = await host.waitFor(/the view is at (http:\/\/\S+)/);
  return { host, url };
}

async function startTracker(args) {
  const tracker = start(opts.tracker, ['serve', '--port', '0', ...args]);
  const [, address] = await tracker.waitFor(/listening on (\S+)/, 'out');
  return { tracker, address };
}

// No two cells of the connections table run together, with the values shown and with the
// widest values a cell takes.
async function checkLayout(page, where) {
  for (const widest of [false, true]) {
    const problems = await page.evaluate(tableProblems, 4, widest);
    check(problems.length === 0, `${where}${widest ? ', widest values' : ''}: the table's cells ` +
      `keep apart${problems.length ? ': ' + problems.join('; ') : ''}`);
  }
}

async function stopCleanly(proc, name) {
  const exit = await proc.stop();
  // 130 = 128 + SIGINT: what shells expect of a program that Ctrl-C ended.
  check(exit.code === 130, `${name} ended cleanly on Ctrl-C (${JSON.stringify(exit)})`);
}

// Inside the page: what is wrong with the connections table's layout, measured from the page's
// own boxes: in any row (the header's too), the shown text of a cell (its text's box within the
// cell's content box) that comes closer than `minGap` pixels to the one before it, or a cell
// other than the address whose text is cut short. With `widest`, a row of the widest values a
// cell takes is added for the measure and removed again.
function tableProblems(minGap, widest) {
  const body = document.getElementById('rows');
  let added = null;
  if (widest) {
    added = document.createElement('tr');
    added.innerHTML = '<td class="left num cid"><span class="swatch"></span><span>1023</span></td>' +
      '<td class="left address num">255.255.255.255:65535</td><td class="left state">closed</td>' +
      '<td class="num fps">10000.0</td><td class="num blobs">255</td>' +
      '<td class="num bytes">1023.9 KiB</td>';
    body.appendChild(added);
  }
  const problems = [];
  for (const row of document.querySelectorAll('#connections-box tr')) {
    let before = null;
    for (const cell of row.cells) {
      const range = document.createRange();
      range.selectNodeContents(cell);
      const text = range.getBoundingClientRect();
      if (text.width === 0) continue;  // an empty cell
      const box = cell.getBoundingClientRect(), style = getComputedStyle(cell);
      const shown = {
        left: Math.max(text.left, box.left + parseFloat(style.paddingLeft)),
        right: Math.min(text.right, box.right - parseFloat(style.paddingRight)),
        text: cell.textContent,
      };
      if (!cell.classList.contains('address') && cell.scrollWidth > cell.clientWidth) {
        problems.push(`"${shown.text}" is cut short`);
      }
      if (before && shown.left - before.right < minGap) {
        problems.push(`"${before.text}" and "${shown.text}" are ${(shown.left - before.right).toFixed(1)} px apart`);
      }
      before = shown;
    }
  }
  if (added) added.remove();
  return problems;
}

// Inside the page: of the trails drawn with 8 points or more, how many show plainly at an old
// part (a quarter of the way from their oldest point): that pixel at least 30% of the way from
// the field's colour to the trail's. Read after the page's drawing, as blobsInColour is.
async function trailsShown() {
  await new Promise(drawn => requestAnimationFrame(drawn));
  const canvas = document.getElementById('field');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
  const field = rgb(getComputedStyle(document.documentElement).getPropertyValue('--field').trim());
  const result = { trails: 0, shown: 0 };
  for (const { colour, points } of window.blobView.trails) {
    if (points.length < 8) continue;
    const k = Math.floor(points.length / 4);
    const x = Math.round((points[k - 1][0] + points[k][0]) / 2);
    const y = Math.round((points[k - 1][1] + points[k][1]) / 2);
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
    result.trails++;
    const want = rgb(colour), at = 4 * (y * canvas.width + x);
    let along = 0, whole = 0;
    for (let i = 0; i < 3; i++) {
      along += (pixels[at + i] - field[i]) * (want[i] - field[i]);
      whole += (want[i] - field[i]) ** 2;
    }
    if (along / whole >= 0.3) result.shown++;
  }
  return result;
}

// Inside the page: does the document fit the window without scrolling sideways, and (when
// `whole`) without scrolling at all?
function fits(whole) {
  const root = document.documentElement;
  return root.scrollWidth <= innerWidth && (!whole || root.scrollHeight <= innerHeight);
}

mkdirSync(opts.artefacts, { recursive: true });
const { newPage, close } = await launchBrowser(name);
const running = [];
try {
  // The built-in tracker: one connection, its frames on the panel and its blobs on the canvas.
  {
    const { host, url } = await startHost([]);
    running.push(host);
    check(url.startsWith('http://127.0.0.1:'), `zamu-host serves on loopback: ${url}`);
    const page = await pageWithTrails(newPage, url);
    let drawn = await page.evaluate(blobsInColour);
    check(drawn.blobs > 0 && drawn.inColour >= Math.ceil(0.9 * drawn.blobs),
      `the canvas shows the blobs in the connection's colour (${drawn.inColour} of ${drawn.blobs})`);
    check(drawn.square && drawn.cssSquare, 'the canvas is square');
    check(await page.evaluate(fits, true), 'the page fits 1280x720 without scrolling');
    const address = await page.$eval('tr[data-cid="1"] .address', cell => cell.textContent);
    check(/^127\.0\.0\.1:\d+$/.test(address), `the panel shows the tracker's address (${address})`);
    await page.screenshot({ path: join(opts.artefacts, 'blob-view-1280x720.png') });
    await checkLayout(page, '1280x720');
    const trails = await page.evaluate(trailsShown);
    check(trails.trails > 0 && trails.shown >= Math.ceil(0.8 * trails.trails),
      `the trails show plainly (${trails.shown} of ${trails.trails})`);

    // A phone's window (which reloads the page), once it has drawn trails.
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await page.waitForFunction(() => {
      const canvas = document.getElementById('field');
      return canvas.clientWidth > 300 && canvas.clientWidth < 390 && window.blobView.frames >= 20 &&
        canvas.width === Math.round(canvas.clientWidth * devicePixelRatio);
    }, { polling: 100 });
    drawn = await page.evaluate(blobsInColour);
    check(drawn.blobs > 0 && drawn.inColour >= Math.ceil(0.9 * drawn.blobs) && drawn.cssSquare,
      `on a phone too (${drawn.inColour} of ${drawn.blobs})`);
    check(await page.evaluate(fits, false), 'the page fits a phone\'s width');
    await checkLayout(page, '390x844');
    await page.screenshot({ path: join(opts.artefacts, 'blob-view-phone.png'), fullPage: true });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await page.waitForFunction(() => getComputedStyle(document.body).backgroundColor !== 'rgb(244, 245, 247)',
      { polling: 100 });
    drawn = await page.evaluate(blobsInColour);
    check(drawn.blobs > 0 && drawn.inColour >= Math.ceil(0.9 * drawn.blobs),
      `in the dark theme too (${drawn.inColour} of ${drawn.blobs})`);
    await page.screenshot({ path: join(opts.artefacts, 'blob-view-phone-dark.png'), fullPage: true });
    await page.close();
    await stopCleanly(host, 'zamu-host');
  }

  // Trackers of its own: two connections to a good one (each has blobs of its own), one to a
  // tracker that closes it after three frames, and an address where nothing listens; two tabs
  // watch.
  {
    const good = await startTracker(['--blobs', '10', '--fps', '60']);
    const closing = await startTracker(['--blobs', '6', '--fault', 'count-mismatch']);
    running.push(good.tracker, closing.tracker);
    const { host, url } = await startHost([good.address, good.address, closing.address,
      '127.0.0.1:1']);
    running.push(host);
    const tabs = [await newPage(), await newPage()];
    for (const tab of tabs) {
      await tab.setViewport({ width: 1280, height: 720 });
      await tab.goto(url, { waitUntil: 'domcontentloaded' });
    }
    for (const [i, tab] of tabs.entries()) {
      await tab.bringToFront();  // a tab in the background draws nothing
      await tab.waitForFunction(() => {
        const closed = document.querySelector('tr[data-cid="3"]');
        const log = [...document.querySelectorAll('#log li')].map(li => li.textContent);
        return closed && closed.dataset.state === 'closed' &&
          log.some(line => line.includes('failed') && line.includes('127.0.0.1:1')) &&
          log.some(line => line.includes('#3') && line.includes('closed'));
      }, { polling: 100 });
      await tab.waitForFunction(panelShowsFrames, { polling: 100 }, 1, 60);
      await tab.waitForFunction(panelShowsFrames, { polling: 100 }, 2, 60);
      const closedRow = await tab.$eval('tr[data-cid="3"]', row => ({
        state: row.querySelector('.state').textContent,
        address: row.querySelector('.address').textContent,
      }));
      check(closedRow.state === 'closed' && closedRow.address === closing.address,
        `tab ${i + 1}: connection 3 (${closedRow.address}) shows as closed`);
      const counts = await tab.$$eval('#counts b', cells => cells.map(c => c.textContent));
      check(counts[0] === '3' && counts[1] === '1' && counts[2] === '1',
        `tab ${i + 1}: 3 opened, 1 failed, 1 closed (${counts.join(' ')})`);
      const drawn = await tab.evaluate(blobsInColour);
      check(drawn.blobs > 0 && drawn.inColour >= Math.ceil(0.9 * drawn.blobs) &&
        await tab.evaluate(() => window.blobView.drawn.map(d => d.cid).sort().join() === '1,2'),
        `tab ${i + 1}: the open connections' blobs are drawn, each in its colour ` +
        `(${drawn.inColour} of ${drawn.blobs})`);
    }
    await tabs[1].screenshot({ path: join(opts.artefacts, 'blob-view-connections.png') });
    await checkLayout(tabs[1], '1280x720, four connections');
    await tabs[1].setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await tabs[1].waitForFunction(() => document.querySelectorAll('#rows tr').length === 3,
      { polling: 100 });
    await checkLayout(tabs[1], '390x844, four connections');
    await tabs[1].screenshot({ path: join(opts.artefacts, 'blob-view-connections-phone.png'), fullPage: true });
    await stopCleanly(host, 'zamu-host');
  }
} catch (error) {
  check(false, error.stack || String(error));
} finally {
  await close();
  for (const proc of running) if (!proc.exit) await proc.stop();
}
finish();
