// The page under the shell's content security policy: what the app serves carries the policy and
// honest content types, the page's own scripts, the kit's worker and worklet, its SoundFont and
// font load and play without a violation, and script injected into the page's markup does not run.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { launchApp, repoRoot, startPulseServer } from './support.mjs';

const POLICY =
  "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; img-src 'self' blob: data:; media-src 'self' blob: data:; connect-src 'self'; " +
  "manifest-src 'self'; object-src 'none'; frame-src 'none'; frame-ancestors 'none'; base-uri 'none'; " +
  "form-action 'none'";

const LOADED = 'Loaded "Heritage Fingerstyle Etude" \u00b7 4 bars \u2014 click any note/tab to edit';

const WATCH_VIOLATIONS = `window.__violations = [];
  document.addEventListener('securitypolicyviolation', (event) =>
    window.__violations.push(event.effectiveDirective + ' ' + event.blockedURI));`;

describe('the page under the content security policy', () => {
  let pulse;
  let app;

  before(async () => {
    // An output device, so that Web Audio is on and playback runs through the kit's worklet.
    pulse = await startPulseServer(
      'load-module module-null-sink sink_name=speakers\nset-default-sink speakers\n',
    );
    // Violations are collected from before the page's first script on, with what was blocked.
    app = await launchApp({
      env: {
        PULSE_SERVER: pulse.address,
        CANTORA_TEST_START_SCRIPT: WATCH_VIOLATIONS,
      },
    });
  });

  after(async () => {
    await app?.dispose();
    await pulse?.stop();
  });

  test('every answer carries the policy, nosniff and cross-origin isolation, and a type that matches its content', async () => {
    const answers = await app.executeAsync(async () => {
      const paths = [
        '/',
        '/index.html',
        document.querySelector('script[type="module"]').getAttribute('src'),
        document.querySelector('link[rel="stylesheet"]').getAttribute('href'),
        '/alphatab/font/Bravura.woff2',
        '/alphatab/soundfont/sonivox.sf2',
        '/alphatab/soundfont/LICENSE',
        '/alphatab/soundfont/README.md',
        '/alphatab/font/Bravura-OFL.txt',
        '/no/such/folder',
      ];
      const answered = {};
      for (const path of paths) {
        const response = await fetch(path);
        answered[path.replace(/-[\w-]{8}\./, '-*.')] = [
          response.status,
          response.headers.get('Content-Type'),
          response.headers.get('Content-Security-Policy'),
          response.headers.get('X-Content-Type-Options'),
          response.headers.get('Cross-Origin-Opener-Policy'),
          response.headers.get('Cross-Origin-Embedder-Policy'),
        ];
      }
      return answered;
    });
    const served = (type) => [200, type, POLICY, 'nosniff', 'same-origin', 'require-corp'];
    assert.deepEqual(answers, {
      '/': served('text/html'),
      '/index.html': served('text/html'),
      '/assets/index-*.js': served('text/javascript'),
      '/assets/index-*.css': served('text/css'),
      '/alphatab/font/Bravura.woff2': served('application/font-woff'),
      '/alphatab/soundfont/sonivox.sf2': served('application/octet-stream'),
      '/alphatab/soundfont/LICENSE': served('application/octet-stream'),
      '/alphatab/soundfont/README.md': served('application/octet-stream'),
      '/alphatab/font/Bravura-OFL.txt': served('text/plain'),
      '/no/such/folder': served('text/html'),
    });
  });

  test("the page's scripts, the kit's worker, worklet, SoundFont and font load and play without a violation", async () => {
    await app.waitFor(() => document.querySelector('[data-testid=highlight-box]') !== null, {
      what: 'the first template drawn',
    });
    await app.waitForWorkListed();
    await app.click(await app.findByText('Play Score', 'button'));
    await app.waitFor(
      () =>
        document.querySelector('[data-testid=editor-status]').textContent.startsWith('Engine notice') ||
        [...document.querySelectorAll('button')].some((b) => b.textContent === 'Pause'),
      { what: 'playback to start', timeoutMs: 30000 },
    );
    const state = await app.execute(() => ({
      status: document.querySelector('[data-testid=editor-status]').textContent,
      pause: [...document.querySelectorAll('button')].some((b) => b.textContent === 'Pause'),
      font: document.fonts.check('16px alphaTab'),
      violations: window.__violations,
    }));
    await app.click(await app.findByText('Stop', 'button'));
    // No violation since the page began to load, the kit's start-up included.
    assert.deepEqual(state, {
      status: LOADED,
      pause: true,
      font: true,
      violations: [],
    });
    // The test build logs each request it served; a load the policy refused never becomes a request.
    const log = await app.log();
    const served = new Set(
      [...log.matchAll(/^served (\S+)$/gm)].map((m) => m[1].replace(/-[\w-]{8}\./, '-*.')),
    );
    for (const path of [
      '/assets/index-*.js',
      '/assets/alphaTab.worker-*.js',
      '/assets/alphaTab.worklet-*.js',
      '/alphatab/soundfont/sonivox.sf2',
      '/alphatab/font/Bravura.woff2',
    ])
      assert.ok(served.has(path), `${path} was loaded (served: ${[...served].join(', ')})`);
  });

  test('the transcription worker runs its model on WebAssembly, not the slower CPU backend', async () => {
    const built = readdirSync(`${repoRoot}/frontend/dist/assets`);
    const asset = (pattern) => `/assets/${built.find((name) => pattern.test(name))}`;
    const assets = {
      modelJson: asset(/^model-.*\.json$/),
      weights: asset(/^group1-shard1of1-.*\.bin$/),
      wasm: {
        'tfjs-backend-wasm.wasm': asset(/^tfjs-backend-wasm-[\w-]{8}\.wasm$/),
        'tfjs-backend-wasm-simd.wasm': asset(/^tfjs-backend-wasm-simd-.*\.wasm$/),
        'tfjs-backend-wasm-threaded-simd.wasm': asset(/^tfjs-backend-wasm-threaded-simd-.*\.wasm$/),
      },
    };
    // Half a second of silence through the page's own worker, asking for the WASM backend.
    const done = await app.executeAsync(
      (worker, assets) =>
        new Promise((resolve) => {
          const w = new Worker(worker, { type: 'module' });
          w.onmessage = ({ data }) => {
            if (data.type !== 'done' && data.type !== 'error') return;
            w.terminate();
            resolve({ type: data.type, backend: data.backend, detail: data.detail });
          };
          const audio = new Float32Array(11025);
          const plan = { bpm: null, meter: '4/4' };
          w.postMessage({ type: 'start', backend: 'wasm', assets, plan, totalSamples: audio.length, audio }, [
            audio.buffer,
          ]);
        }),
      asset(/^transcription\.worker-.*\.js$/),
      assets,
    );
    console.log(`transcription backend in the shell: ${done.detail}`);
    assert.equal(done.type, 'done');
    assert.equal(done.backend, 'wasm', done.detail);
  });

  test('script injected into the markup does not run, and the policy reports it', async () => {
    const outcome = await app.executeAsync(async () => {
      const before = window.__violations.length;
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.append(script);
      const holder = document.createElement('div');
      holder.innerHTML = '<img src="data:," onerror="window.__handlerRan = true">';
      document.body.append(holder);
      const link = document.createElement('a');
      link.href = 'javascript:window.__linkRan = true';
      document.body.append(link);
      link.click();
      await new Promise((resolve) => setTimeout(resolve, 500));
      script.remove();
      holder.remove();
      link.remove();
      return {
        ran: [window.__inlineRan, window.__handlerRan, window.__linkRan].map((v) => v === true),
        reported: window.__violations.slice(before).map((v) => v.split(' ')[0]),
      };
    });
    assert.deepEqual(outcome.ran, [false, false, false]);
    assert.ok(outcome.reported.length >= 2, String(outcome.reported));
    for (const directive of outcome.reported) assert.match(directive, /^script-src/);
  });
});
