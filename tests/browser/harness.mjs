// What the browser tests share: Debian's chromium found and launched headless through
// puppeteer-core, the programs of the build started with their output kept, and the check
// tally. A missing chromium or puppeteer-core skips a test (exit 77), unless
// ZAMU_REQUIRE_BROWSER_TEST is set, as the test command sets it: then that is a failure.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { parseArgs } from 'node:util';

// The deadline of every wait: only a real fault reaches it, however busy the machine (every core
// taken, two cores, a sanitizer build). A passing test never waits for it.
export const patience = 60000;

// The options every browser test takes from ctest: the programs of the build and where its
// screenshots go. A missing one ends the test with usage status 2.
export function testOptions(test) {
  const { values } = parseArgs({
    options: {
      host: { type: 'string' }, tracker: { type: 'string' }, xtra: { type: 'string' },
      artefacts: { type: 'string' },
    },
  });
  for (const option of ['host', 'tracker', 'xtra', 'artefacts']) {
    if (!values[option]) { console.error(`${test}: --${option} is needed`); process.exit(2); }
  }
  return values;
}

export function missing(test, what) {
  if (process.env.ZAMU_REQUIRE_BROWSER_TEST) {
    console.error(`${test}: ${what}`);
    process.exit(1);
  }
  console.log(`${test}: skipped: ${what} (scripts/install-deps.sh installs it)`);
  process.exit(77);
}

// The browser: $ZAMU_CHROMIUM, else chromium on PATH.
function findChromium() {
  const candidates = process.env.ZAMU_CHROMIUM ? [process.env.ZAMU_CHROMIUM] :
    (process.env.PATH || '').split(delimiter).filter(Boolean).flatMap(dir =>
      ['chromium', 'chromium-browser'].map(name => join(dir, name)));
  for (const path of candidates) {
    try { accessSync(path, constants.X_OK); return path; } catch { /* next */ }
  }
  return null;
}

// Chromium, headless, with a profile of its own that `close` removes.
export async function launchBrowser(test) {
  const chromium = findChromium();
  if (!chromium) missing(test, 'no chromium on PATH');
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch {
    missing(test, 'puppeteer-core is not installed in tests/browser (npm ci)');
  }
  const profile = mkdtempSync(join(tmpdir(), 'zamu-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--hide-scrollbars', '--force-color-profile=srgb'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // chromium refuses to start as root without
  // A wait for a condition in the page is one protocol call that lasts as long as the wait: the
  // protocol's own deadline lies beyond the wait's, so that a fault is reported by what was awaited.
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile, args, timeout: patience,
    protocolTimeout: 2 * patience,
  });
  return {
    browser,
    // A tab whose every wait, navigation and reload (a viewport that turns mobile reloads the
    // page) has the deadline above instead of puppeteer's 30 s.
    newPage: async () => {
      const page = await browser.newPage();
      page.setDefaultTimeout(patience);
      return page;
    },
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function checker() {
  const tally = { failures: 0 };
  tally.check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    if (!ok) tally.failures++;
  };
  tally.finish = () => {
    console.log(tally.failures === 0 ? 'all passed' : `${tally.failures} failed`);
    process.exit(tally.failures === 0 ? 0 : 1);
  };
  return tally;
}

// A program of this build, its output kept; `waitFor` finds a pattern in what it printed,
// `lines` holds stdout line by line and `waitForLine` waits for a line that a predicate takes.
export function start(program, args) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const proc = { child, out: '', err: '', lines: [], exit: null, waiters: [] };
  let partial = '';
  const poke = () => {
    proc.waiters = proc.waiters.filter(w => !w());
  };
  child.stdout.on('data', d => {
    proc.out += d;
    partial += d;
    const parts = partial.split('\n');
    partial = parts.pop();
    proc.lines.push(...parts);
    poke();
  });
  child.stderr.on('data', d => { proc.err += d; poke(); });
  proc.exited = new Promise(resolve => child.on('exit', (code, signal) => {
    proc.exit = { code, signal };
    poke();
    resolve(proc.exit);
  }));
  const wait = (found, what) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(
      `${program} did not print ${what}; stderr: ${proc.err}`)), patience);
    const test = () => {
      const result = found();
      if (result) { clearTimeout(timer); resolve(result); return true; }
      if (proc.exit) {
        clearTimeout(timer);
        reject(new Error(`${program} ended (${JSON.stringify(proc.exit)}): ${proc.err}`));
        return true;
      }
      return false;
    };
    if (!test()) proc.waiters.push(test);
  });
  proc.waitFor = (pattern, stream = 'err') => wait(() => proc[stream].match(pattern), pattern);
  // The first line from `from` on that `take` returns something for: [value, index].
  proc.waitForLine = (take, from = 0, what = 'the line awaited') => wait(() => {
    for (let i = from; i < proc.lines.length; i++) {
      const value = take(proc.lines[i]);
      if (value) return [value, i];
    }
    return null;
  }, what);
  proc.stop = async () => {
    if (!proc.exit) child.kill('SIGINT');
    const timer = setTimeout(() => child.kill('SIGKILL'), patience);
    const exit = await proc.exited;
    clearTimeout(timer);
    return exit;
  };
  return proc;
}
