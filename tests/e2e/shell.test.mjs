// The real shell: window, page from the embedded asset table, command bridge, policies, exit statuses.
import assert from 'node:assert/strict';
import { chmod, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  APP_ORIGIN,
  appBinary,
  isolatedBinary,
  Keys,
  launchApp,
  runDirect,
  sleep,
  startPulseServer,
  tempDir,
  waitForWindow,
} from './support.mjs';

const RUNTIME_KEYS = [
  'basicPitchAvailable',
  'openFretAvailable',
  'deepFilterAvailable',
  'demucsCppAvailable',
  'llamaServerAvailable',
];

describe('the application started alone from a folder holding only its executable', () => {
  let app;
  let alone;
  let toolDir;
  let browserLog;

  before(async () => {
    alone = await isolatedBinary();
    // A PATH with one fake AI tool, and a fake system browser that records what it was asked to open.
    toolDir = await tempDir('cantora-tools-');
    await writeFile(path.join(toolDir, 'llama-cli'), '');
    browserLog = path.join(toolDir, 'opened.txt');
    const browser = path.join(toolDir, 'fake-browser');
    await writeFile(browser, `#!/bin/sh\necho "$1" >> '${browserLog}'\n`);
    await chmod(browser, 0o755);

    app = await launchApp({
      binary: alone.binary,
      cwd: alone.dir,
      env: { PATH: `${toolDir}:/usr/bin:/bin` },
      setup: (home) => installFakeBrowser(home, browser),
    });
  });

  after(async () => {
    await app?.dispose();
    if (alone) await rm(alone.dir, { recursive: true, force: true });
    if (toolDir) await rm(toolDir, { recursive: true, force: true });
  });

  test('opens one window titled "Cantora Studio" with a 1280 × 860 view', async () => {
    assert.equal(await app.title(), 'Cantora Studio');
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1280, 860]);
    assert.deepEqual(await app.execute(() => [window.innerWidth, window.innerHeight]), [1280, 860]);
    assert.equal((await app.windowHandles()).length, 1);
    await app.screenshot('shell-start');
  });

  test('shows the Studio page from the embedded asset table on a secure app origin', async () => {
    assert.equal(await app.url(), `${APP_ORIGIN}/index.html`);
    const page = await app.executeAsync(async () => {
      const typeOf = async (address) => {
        const response = await fetch(address);
        return [response.status, response.headers.get('Content-Type')];
      };
      const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));
      const styleSheet = document.querySelector('link[rel="stylesheet"]').getAttribute('href');
      return {
        heading: document.querySelector('h1').textContent,
        origin: location.origin,
        secure: isSecureContext,
        digest: [...new Uint8Array(digest).slice(0, 4)],
        root: await typeOf('/'),
        css: await typeOf(styleSheet),
        js: await typeOf(document.querySelector('script[type="module"]').src),
        missing: await typeOf('/no/such/folder'),
        scripts: [...document.scripts].map((script) => script.src).filter(Boolean),
      };
    });
    assert.equal(page.heading, 'Cantora Studio');
    assert.equal(page.origin, APP_ORIGIN);
    assert.equal(page.secure, true);
    assert.deepEqual(page.digest, [0xba, 0x78, 0x16, 0xbf]);
    assert.deepEqual(page.root, [200, 'text/html']);
    assert.deepEqual(page.css, [200, 'text/css']);
    assert.deepEqual(page.js, [200, 'text/javascript']);
    assert.deepEqual(page.missing, [200, 'text/html']);
    assert.ok(page.scripts.length > 0);
    for (const src of page.scripts) assert.ok(src.startsWith(`${APP_ORIGIN}/assets/`), src);
  });

  test('check_cpu_ai_runtimes answers five booleans in order, seeing the tool on PATH', async () => {
    const answer = await app.invoke('check_cpu_ai_runtimes', {});
    assert.equal(answer.ok, true);
    assert.deepEqual(answer.value, {
      basicPitchAvailable: false,
      openFretAvailable: false,
      deepFilterAvailable: false,
      demucsCppAvailable: false,
      llamaServerAvailable: true,
    });
    // Member order as the page sees it (WebDriver's own transport does not keep it).
    const keys = await app.executeAsync(async () =>
      Object.keys(await window.__cantoraBridge.invoke('check_cpu_ai_runtimes')),
    );
    assert.deepEqual(keys, RUNTIME_KEYS);
    // The argument object defaults to {}; a command that binds nothing does not read its arguments.
    assert.deepEqual((await app.invoke('check_cpu_ai_runtimes')).value, answer.value);
    assert.deepEqual((await app.invoke('check_cpu_ai_runtimes', 7)).value, answer.value);
  });

  test('oversized, deeply nested and non-object calls are refused with a clear error', async () => {
    const refused = await app.executeAsync(async () => {
      const errorOf = (call) =>
        call.then(
          () => 'answered',
          (error) => String(error),
        );
      let deep = 0;
      for (let i = 0; i < 70; i++) deep = [deep];
      let fits = 0;
      for (let i = 0; i < 60; i++) fits = [fits];
      return {
        large: await errorOf(
          window.__cantoraBridge.invoke('check_cpu_ai_runtimes', { file: 'a'.repeat(8 * 1024 * 1024) }),
        ),
        deep: await errorOf(window.__cantoraBridge.invoke('check_cpu_ai_runtimes', { deep })),
        fits: await errorOf(window.__cantoraBridge.invoke('check_cpu_ai_runtimes', { fits })),
        notObject: await errorOf(window.__cantoraBridge.invoke('start_native_recording', ['Mic'])),
      };
    });
    assert.deepEqual(refused, {
      large: 'Invalid bridge call: larger than 8 MiB',
      deep: 'Invalid bridge call: nested deeper than 64 levels',
      fits: 'answered',
      notObject:
        'invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] ' +
        'type must be object, but is array',
    });
  });

  test('a name that is not a command is rejected with the plain not-found text', async () => {
    for (const name of ['nope', 'Check_cpu_ai_runtimes', ' check_cpu_ai_runtimes', '']) {
      assert.deepEqual(await app.invoke(name, {}), {
        ok: false,
        error: `Command ${name} not found`,
      });
    }
  });

  test('many calls in flight are each answered once, with their own answer', async () => {
    const answers = await app.executeAsync(async () => {
      const names = Array.from({ length: 40 }, (_, i) => (i % 2 ? 'check_cpu_ai_runtimes' : `missing_${i}`));
      const settled = await Promise.allSettled(names.map((name) => window.__cantoraBridge.invoke(name)));
      return settled.map((result, i) =>
        result.status === 'fulfilled'
          ? `${i}:ok:${result.value.llamaServerAvailable}`
          : `${i}:${result.reason}`,
      );
    });
    answers.forEach((answer, i) =>
      assert.equal(answer, i % 2 ? `${i}:ok:true` : `${i}:Command missing_${i} not found`),
    );
  });

  test('a frame cannot run script in the app page, so none can reach the bridge', async () => {
    // A sandboxed frame of its own (opaque) origin whose script tries to send a call through the
    // parent. The policy allows no frames and no inline script, so it never runs.
    const seen = await app.executeAsync(
      () =>
        new Promise((resolve) => {
          const frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.srcdoc = `<script>
            try { parent.document.dispatchEvent(new CustomEvent('cantora-bridge-request',
                    { detail: JSON.stringify({ id: 1, command: 'check_cpu_ai_runtimes', args: {} }) })); }
            catch (error) {}
            parent.postMessage('frame script ran', '*');
          </script>`;
          let answered = false;
          let message = null;
          document.addEventListener('cantora-bridge-response', () => (answered = true));
          window.addEventListener('message', (event) => (message = event.data));
          document.body.append(frame);
          setTimeout(() => {
            frame.remove();
            resolve({ message, answered });
          }, 1500);
        }),
    );
    assert.deepEqual(seen, { message: null, answered: false });
    // The page itself sees only the bridge object, never the native handler.
    assert.deepEqual(
      await app.execute(() => [
        typeof window.__cantoraBridge.invoke,
        typeof window.webkit?.messageHandlers?.cantoraBridge,
      ]),
      ['function', 'undefined'],
    );
  });

  test('the view never leaves the app: off-origin loads are refused, followed web links go to the system browser', async () => {
    await app.execute(() => {
      location.href = 'https://example.org/';
    });
    await app.execute(() => window.open('https://example.org/opened', '_blank'));
    await sleep(1000);
    assert.equal(await app.url(), `${APP_ORIGIN}/index.html`);
    assert.equal((await app.windowHandles()).length, 1);
    await assert.rejects(readFile(browserLog, 'utf8'), /ENOENT/, 'nothing opened without a user action');

    const link = await app.execute(() => {
      const a = document.createElement('a');
      a.href = 'https://example.org/artist';
      a.target = '_blank';
      a.rel = 'noreferrer';
      a.textContent = 'external link for the test';
      a.id = 'e2e-external-link';
      a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;background:white;padding:8px';
      document.body.append(a);
      return a;
    });
    await app.click(link);
    const deadline = Date.now() + 10000;
    let opened = '';
    while (Date.now() < deadline && !opened) {
      opened = await readFile(browserLog, 'utf8').catch(() => '');
      await sleep(100);
    }
    assert.equal(opened.trim(), 'https://example.org/artist');
    assert.equal(await app.url(), `${APP_ORIGIN}/index.html`);
    assert.equal((await app.windowHandles()).length, 1);
    await app.execute(() => document.getElementById('e2e-external-link').remove());
  });

  test('keyboard zoom shortcuts leave the page at its own scale', async () => {
    await app.pressKeys([Keys.Control, '+'], [Keys.Control, '='], [Keys.Control, '-'], [Keys.Control, '-']);
    await sleep(300);
    assert.deepEqual(await app.execute(() => [window.innerWidth, window.devicePixelRatio]), [1280, 1]);
  });

  test('downloads land in the download folder and never overwrite an earlier file', async () => {
    const save = (content) =>
      app.execute((text) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
        a.download = '../ro-crate-metadata.json';
        document.body.append(a);
        a.click();
        a.remove();
      }, content);
    const folder = path.join(app.home, 'Downloads');
    const waitForFiles = async (count) => {
      const deadline = Date.now() + 15000;
      for (;;) {
        const names = (await readdir(folder).catch(() => [])).sort();
        // WebKit replaces the claimed placeholder with the finished file: a listed name may be gone
        // for a moment, which reads as not yet written.
        const contents = await Promise.all(
          names.map((name) => readFile(path.join(folder, name), 'utf8').catch(() => '')),
        );
        if ((names.length >= count && contents.every((text) => text.length > 0)) || Date.now() > deadline)
          return Object.fromEntries(names.map((name, i) => [name, contents[i]]));
        await sleep(100);
      }
    };
    await save('{"first":1}');
    assert.deepEqual(await waitForFiles(1), {
      'ro-crate-metadata.json': '{"first":1}',
    });
    await save('{"second":2}');
    assert.deepEqual(await waitForFiles(2), {
      'ro-crate-metadata (1).json': '{"second":2}',
      'ro-crate-metadata.json': '{"first":1}',
    });
  });

  test('closing the window ends the process with status 0', async () => {
    assert.equal(await app.quit(), 0);
  });
});

describe('audio capture from the page', () => {
  let pulse;

  before(async () => {
    pulse = await startPulseServer(
      'load-module module-null-source source_name=mic format=float32le rate=48000 channels=1 description="Studio Mic"\n' +
        'set-default-source mic\n',
    );
  });

  after(async () => {
    await pulse?.stop();
  });

  // A page under WebDriver automation stops answering once it asks for capture, so the test build's
  // start-up page script asks instead and reports through a download.
  test('the app page is granted the microphone without a prompt', async () => {
    const dir = await tempDir();
    const script = `const report = (text) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([text]));
        link.download = 'capture.txt';
        document.body.append(link);
        link.click();
      };
      navigator.mediaDevices.getUserMedia({ audio: true }).then(
        (stream) => { report('granted ' + stream.getAudioTracks().map((t) => t.label).join());
                      stream.getTracks().forEach((t) => t.stop()); },
        (error) => report(error.name));`;
    const run = runDirect(appBinary, {
      env: { ...process.env, HOME: dir, PULSE_SERVER: pulse.address, CANTORA_TEST_PAGE_SCRIPT: script },
      cwd: dir,
    });
    try {
      let answer = '';
      const deadline = Date.now() + 40000;
      while (!answer && Date.now() < deadline) {
        answer = await readFile(path.join(dir, 'Downloads/capture.txt'), 'utf8').catch(() => '');
        await sleep(200);
      }
      assert.equal(answer, 'granted Studio Mic');
    } finally {
      run.child.kill('SIGTERM');
      await run.exit;
      await rm(dir, { recursive: true, force: true });
    }
  });
});

describe('process life', () => {
  test('SIGTERM closes the window and the process exits with status 0; browsing data is kept per application', async () => {
    const dir = await tempDir();
    try {
      const env = {
        ...process.env,
        HOME: dir,
        XDG_DATA_HOME: path.join(dir, 'data'),
        XDG_CACHE_HOME: path.join(dir, 'cache'),
      };
      const run = runDirect(appBinary, { env, cwd: dir });
      assert.ok(await waitForWindow('Cantora Studio'), 'the window appears');
      run.child.kill('SIGTERM');
      const { code, signal } = await run.exit;
      assert.deepEqual({ code, signal }, { code: 0, signal: null });
      assert.ok(
        (await readdir(path.join(dir, 'data/app.cantora.studio'))).length > 0,
        'the web view wrote its data folder',
      );
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  test('a second start opens a second, independent window; each ends with status 0', async () => {
    const dir = await tempDir();
    try {
      const env = { ...process.env, HOME: dir };
      const first = runDirect(appBinary, { env, cwd: dir });
      assert.ok(await waitForWindow('Cantora Studio'), 'the first window appears');
      const second = runDirect(appBinary, { env, cwd: dir });
      assert.ok(
        await waitForWindow('Cantora Studio', 30000, 2),
        'the second window appears beside the first',
      );
      for (const run of [second, first]) {
        run.child.kill('SIGTERM');
        const { code, signal } = await run.exit;
        assert.deepEqual({ code, signal }, { code: 0, signal: null });
      }
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  test('without a display the start fails with status 101 and one line on standard error', async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const { code, stderr } = await runDirect(appBinary, { env }).exit;
    assert.equal(code, 101);
    const lines = stderr.split('\n').filter((line) => line.startsWith('error while running'));
    assert.equal(lines.length, 1, stderr);
    assert.match(lines[0], /^error while running Cantora Studio: \S/);
  });
});

// Registers `browser` as the handler of web addresses for GIO under the given home folder.
async function installFakeBrowser(home, browser) {
  const applications = path.join(home, '.local/share/applications');
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, 'e2e-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${browser} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n',
  );
  const config = path.join(home, '.config');
  await mkdir(config, { recursive: true });
  await writeFile(
    path.join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n',
  );
}
