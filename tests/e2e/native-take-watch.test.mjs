// Watching and keeping a native take in the real shell, against a private PulseAudio server: the level
// meter during a take, an input unplugged mid-take, a page reload during a take, and a take whose
// process was killed found again at the next start.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readdir, rm } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import {
  createWork,
  homeEnv,
  launchApp,
  sleep,
  startTake,
  startPulseServer,
  takeSizes,
  tempDir,
} from "./support.mjs";

const DEVICES = `load-module module-sine-source source_name=sine rate=48000 frequency=440 source_properties="device.description='Sine Mic'"
load-module module-null-source source_name=desk format=float32le rate=48000 channels=2 description="Desk Line"
set-default-source sine
load-module module-null-sink sink_name=speakers
`;

/** What the capture panel shows, read in one go. */
function panelState() {
  const record = [...document.querySelectorAll("button")].find((b) =>
    /^(Record Studio Take|Stop Capture)/.test(b.textContent),
  );
  const select = document.querySelector('select[aria-label="Audio input"]');
  return {
    options: select ? [...select.options].map((o) => o.value) : null,
    record: record?.textContent ?? null,
    meters: [...document.querySelectorAll('[role="meter"]')].map((m) =>
      Number(m.getAttribute("aria-valuenow")),
    ),
    problem:
      document.querySelector('[aria-labelledby="capture-caption"] [role="alert"]')
        ?.textContent ?? null,
    recovered: [
      ...document.querySelectorAll('[aria-label="Recovered takes"] li'),
    ].map((li) => li.textContent),
    status:
      document.querySelector(
        '[aria-labelledby="provenance-heading"] [role="status"]',
      )?.textContent ?? null,
    fingerprint:
      [...document.querySelectorAll("p")].find((p) =>
        p.textContent.startsWith("Master SHA-256: "),
      )?.textContent ?? null,
  };
}

/** The names of the sources that the server's recording streams read from. */
async function recordingSourcesOf(pulse) {
  const names = new Map(
    (await pulse.pactl("list", "short", "sources"))
      .trim()
      .split("\n")
      .map((line) => line.split("\t"))
      .map(([index, name]) => [index, name]),
  );
  return (await pulse.pactl("list", "short", "source-outputs"))
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((line) => names.get(line.split("\t")[1]) ?? line);
}

async function sha256sum(file) {
  const { stdout } = await promisify(execFile)("sha256sum", [file]);
  return stdout.split(" ")[0];
}

describe("watching and keeping native takes in the real shell", () => {
  let pulse;

  before(async () => {
    pulse = await startPulseServer(DEVICES);
  });

  after(async () => {
    await pulse?.stop();
  });

  const recordingSources = () => recordingSourcesOf(pulse);

  /** Starts the application on a take folder of its own; answers helpers around it. */
  async function start(takes, home) {
    const app = await launchApp({
      env: {
        PULSE_SERVER: pulse.address,
        TMPDIR: takes,
        ...(home ? homeEnv(home) : {}),
      },
    });
    const work = await createWork(app);
    const state = () => app.execute(panelState);
    const waitForState = (check, what, timeoutMs = 20000) =>
      app.waitFor(`return (${check})((${panelState})());`, {
        what,
        timeoutMs,
      });
    const clickButton = async (label) =>
      app.click(await app.findByText(label, "button"));
    await waitForState((s) => s.options !== null, "the inputs");
    return { app, state, waitForState, clickButton, work };
  }

  async function withApp(run) {
    const takes = await tempDir("cantora-takes-");
    let app;
    try {
      const started = await start(takes);
      app = started.app;
      await run({ ...started, takes });
    } finally {
      await app?.dispose();
      await rm(takes, { recursive: true, force: true });
    }
  }

  /** Reads the saved take's path from the Status line and checks the fingerprint against sha256sum. */
  async function checkSaved(done) {
    const match = /^Saved native WAV \((.+)\) · SHA-256: ([0-9a-f]{16})…$/.exec(
      done.status,
    );
    assert.ok(match, done.status);
    const digest = await sha256sum(match[1]);
    assert.equal(done.fingerprint, `Master SHA-256: ${digest}`);
    const sizes = await takeSizes(match[1]);
    assert.equal(sizes.data, sizes.length - 68);
    assert.equal(sizes.riff, sizes.length - 8);
    return match[1];
  }

  test("the meter moves and the timer counts the recorded audio during a take", async () => {
    await withApp(async ({ app, state, waitForState, clickButton }) => {
      await startTake(app);
      await waitForState((s) => s.meters.length === 1, "the meter");
      // The sine source delivers in bursts: the level comes and goes with them.
      const seen = new Set();
      const deadline = Date.now() + 20000;
      while (
        Date.now() < deadline &&
        (seen.size < 2 || Math.max(...seen) < -10)
      ) {
        for (const level of (await state()).meters) seen.add(level);
        await sleep(50);
      }
      await app.screenshot("native-take-meter");
      assert.ok(seen.size >= 2, `the meter moved: ${[...seen]}`);
      assert.ok(
        Math.max(...seen) > -10,
        `a 0.5 sine reads near -6 dBFS: ${[...seen]}`,
      );
      // At least two seconds: on a loaded machine the meter's sampling above may take longer than that.
      await waitForState((s) => {
        const time = /^Stop Capture \((\d\d):(\d\d)\)$/.exec(s.record);
        return time !== null && Number(time[1]) * 60 + Number(time[2]) >= 2;
      }, "two recorded seconds");
      await clickButton("Stop Capture");
      const done = await waitForState(
        (s) => s.status?.startsWith("Saved native WAV") && s,
        "the saved take",
      );
      assert.deepEqual(done.meters, []);
      await checkSaved(done);
    });
  });

  test("an input unloaded mid-take is reported in place and Stop still saves the take", async () => {
    await withApp(async ({ app, state, waitForState, clickButton }) => {
      await app.execute(() => {
        const select = document.querySelector(
          'select[aria-label="Audio input"]',
        );
        const setter = Object.getOwnPropertyDescriptor(
          HTMLSelectElement.prototype,
          "value",
        ).set;
        setter.call(select, "Desk Line");
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await waitForState(
        () =>
          document.querySelector('select[aria-label="Audio input"]')
            .value === "Desk Line",
        "the desk chosen",
      );
      await startTake(app);
      await waitForState(
        (s) => /^Stop Capture \(00:0[1-9]\)$/.test(s.record),
        "a recorded second",
      );
      // Unloading the desk ends only a stream that records from it.
      assert.deepEqual(await recordingSources(), ["desk"]);
      await pulse.pactl("unload-module", "module-null-source");
      // The server may take a while to end the stream on a machine still writing back earlier
      // tests' gigabytes.
      let lost;
      try {
        lost = await waitForState(
          (s) => s.problem !== null && s,
          "the in-place message",
          45000,
        );
      } catch (error) {
        const said = (await app.log())
          .split("\n")
          .filter((line) => line.startsWith("audio input stream error"));
        error.message += `; streams still recording: ${JSON.stringify(await recordingSources())}; the shell said: ${JSON.stringify(said)}; the panel: ${JSON.stringify(await state())}`;
        throw error;
      }
      assert.equal(
        lost.problem,
        "Input lost: The requested device is no longer available. For example, it has been unplugged. — the take so far is kept",
      );
      // The timer stopped with the input (a status read already under way may still move it once).
      await sleep(1000);
      const stopped = (await app.execute(panelState)).record;
      await sleep(2500);
      const later = await app.execute(panelState);
      assert.equal(later.record, stopped);
      await clickButton("Stop Capture");
      const done = await waitForState(
        (s) => s.status?.startsWith("Saved native WAV") && s,
        "the saved take",
      );
      await checkSaved(done);
      await pulse.pactl(
        "load-module",
        "module-null-source",
        "source_name=desk",
        "format=float32le",
        "rate=48000",
        "channels=2",
        'description="Desk Line"',
      );
    });
  });

  test("a reload during a take shows it running, and Stop answers the file's digest", async () => {
    await withApp(async ({ app, waitForState, clickButton }) => {
      await startTake(app);
      await waitForState(
        (s) => /^Stop Capture \(00:0[1-9]\)$/.test(s.record),
        "a recorded second",
      );
      await app.session("POST", "/refresh", {});
      await app.waitForPage();
      const running = await waitForState(
        (s) =>
          s.meters.length === 1 &&
          /^Stop Capture \(\d\d:\d\d\)$/.test(s.record) &&
          s,
        "the take running after the reload",
      );
      assert.notEqual(running.record, "Stop Capture (00:00)");
      await clickButton("Stop Capture");
      const done = await waitForState(
        (s) => s.status?.startsWith("Saved native WAV") && s,
        "the saved take",
      );
      await checkSaved(done);
    });
  });

  test("a take whose process was killed is listed as recovered at the next start", async () => {
    const takes = await tempDir("cantora-takes-");
    const home = await tempDir("cantora-home-");
    let first;
    let second;
    try {
      first = await start(takes, home);
      await startTake(first.app);
      await first.waitForState(
        (s) => /^Stop Capture \(00:0[3-9]\)$/.test(s.record),
        "three recorded seconds",
      );
      const workFolder = first.work.path;
      process.kill(await first.app.pid(), "SIGKILL");
      await first.app.dispose();
      first = undefined;
      const [name] = (await readdir(workFolder)).filter((n) =>
        n.endsWith(".wav"),
      );
      assert.match(name, /^cantora-take-\d+(-\d+)?\.wav$/);
      assert.deepEqual(await readdir(takes), []);

      second = await start(takes, home);
      const shown = await second.waitForState(
        (s) => s.recovered.length > 0 && s,
        "the recovered take",
      );
      const file = path.join(workFolder, name);
      assert.equal(shown.recovered.length, 1);
      assert.match(
        shown.recovered[0],
        new RegExp(
          `^Recovered take ${name.replaceAll(".", "\\.")} \\(00:0[1-9]\\)${file.replaceAll(".", "\\.")}$`,
        ),
      );
      const sizes = await takeSizes(file);
      assert.equal(sizes.data, sizes.length - 68);
      assert.equal(sizes.riff, sizes.length - 8);
      assert.equal(shown.record, "Record Studio Take");
    } finally {
      await first?.app.dispose();
      await second?.app.dispose();
      await rm(takes, { recursive: true, force: true });
      await rm(home, { recursive: true, force: true });
    }
  });
});
