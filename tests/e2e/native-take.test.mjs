// A native take recorded by the real shell from a private PulseAudio server, through the page's bridge.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readdir, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  createWork,
  feedPipe,
  launchApp,
  sleep,
  startPulseServer,
  takeSizes,
  PIPE_DESK,
  tempDir,
} from "./support.mjs";

const DEVICES = `${PIPE_DESK}load-module module-null-source source_name=second format=s16le rate=44100 channels=1 description="Second Mic"
load-module module-null-sink sink_name=out
set-default-source desk
`;

/** One second of a stereo 48 kHz sine (440 Hz left, 660 Hz right) as float32le bytes. */
function sineBytes() {
  const frames = 48000;
  const samples = new Float32Array(frames * 2);
  for (let i = 0; i < frames; i++) {
    samples[2 * i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 48000 + 0.3);
    samples[2 * i + 1] = 0.25 * Math.sin((2 * Math.PI * 660 * i) / 48000 + 0.7);
  }
  return Buffer.from(samples.buffer);
}

/** Ends the application; its folder goes after the web process has stopped writing caches into it. */
async function disposeApp(app) {
  await app.dispose({ keepDir: true });
  await rm(app.dir, {
    recursive: true,
    force: true,
    maxRetries: 10,
    retryDelay: 200,
  });
}

describe("native takes in the real shell", () => {
  let pulse;
  let takes;

  before(async () => {
    pulse = await startPulseServer(DEVICES);
    takes = await tempDir("cantora-takes-");
  });

  after(async () => {
    await pulse?.stop();
    if (takes) await rm(takes, { recursive: true, force: true });
  });

  test("lists the inputs, records a take and answers its SHA-256", async () => {
    const app = await launchApp({
      env: { PULSE_SERVER: pulse.address, TMPDIR: takes },
    });
    try {
      const inputs = await app.invoke("list_audio_inputs", {});
      assert.deepEqual(inputs, {
        ok: true,
        value: [
          { name: "E2E Desk", isDefault: true, sampleRate: 48000, channels: 2 },
          {
            name: "Second Mic",
            isDefault: false,
            sampleRate: 44100,
            channels: 1,
          },
        ],
      });

      // With no work open a take has nowhere to go.
      const work = await createWork(app);
      assert.deepEqual(await app.invoke("close_work", {}), { ok: true, value: {} });
      assert.deepEqual(
        await app.invoke("start_native_recording", { deviceName: null }),
        { ok: false, error: "Open or create a work first." },
      );
      assert.equal((await app.invoke("open_work", { workId: work.workId })).ok, true);
      const started = await app.invoke("start_native_recording", {
        deviceName: "E2E Desk",
      });
      assert.equal(started.ok, true, started.error);
      assert.equal(path.dirname(started.value), work.path);
      assert.match(
        path.basename(started.value),
        /^cantora-take-\d+(-\d+)?\.wav$/,
      );

      const again = await app.invoke("start_native_recording", {
        deviceName: null,
      });
      assert.deepEqual(again, {
        ok: false,
        error: "Recording is already in progress",
      });

      const signal = sineBytes();
      await feedPipe(path.join(pulse.dir, "desk.fifo"), signal);
      await sleep(1000);

      const stopped = await app.invoke("stop_native_recording", {});
      assert.equal(stopped.ok, true, stopped.error);
      const { bytes, riff, data, length } = await takeSizes(started.value);
      assert.equal(
        stopped.value,
        createHash("sha256").update(bytes).digest("hex"),
      );
      assert.equal(data, length - 68);
      assert.equal(riff, length - 8);
      assert.equal(bytes.readUInt16LE(22), 2);
      assert.equal(bytes.readUInt32LE(24), 48000);
      // The signal arrives whole, after whatever silence came before it.
      const start = bytes.indexOf(signal.subarray(0, 64), 68);
      assert.ok(start >= 68, "the recorded take holds the signal");
      assert.ok(
        bytes.subarray(start, start + signal.length).equals(signal),
        "every sample arrives unchanged",
      );

      assert.deepEqual(await app.invoke("stop_native_recording", {}), {
        ok: false,
        error: "No active recording",
      });
      assert.equal(await app.quit(), 0);
    } finally {
      await disposeApp(app);
    }
  });

  for (const ending of ["closing the window", "SIGTERM", "SIGHUP", "SIGQUIT"]) {
    test(`a take still recording is finalised on ${ending}`, async () => {
      const dir = await tempDir("cantora-takes-");
      const app = await launchApp({
        env: { PULSE_SERVER: pulse.address, TMPDIR: dir },
      });
      try {
        const work = await createWork(app);
        const started = await app.invoke("start_native_recording", {
          deviceName: "Second Mic",
        });
        assert.equal(started.ok, true, started.error);
        await sleep(1500);
        if (ending.startsWith("SIG")) {
          process.kill(await app.pid(), ending);
          assert.equal(await app.exitStatus(), 0);
        } else {
          assert.equal(await app.quit(), 0);
        }
        assert.deepEqual(await readdir(dir), []);
        assert.deepEqual(
          (await readdir(work.path)).filter((name) => name.endsWith(".wav")),
          [path.basename(started.value)],
        );
        const { riff, data, length } = await takeSizes(started.value);
        assert.ok(
          length > 68 + 44100 * 4 * 0.5,
          `about a second of audio, not ${length} bytes`,
        );
        assert.equal(data, length - 68);
        assert.equal(riff, length - 8);
      } finally {
        await disposeApp(app);
        await rm(dir, { recursive: true, force: true });
      }
    });
  }
});
