// The window keeps answering while the native side waits or works. As a window manager does, a
// helper pings the main window (_NET_WM_PING) every 20 ms from outside and prints the longest
// unanswered ping of each case beside the idle figure of the same run: the app started against a
// sound server that accepts and never answers, a 2 GiB take packaged, and a take of an hour's size
// stopped and fingerprinted. Timing is printed, never asserted; what is asserted is that the page's
// status polls keep being answered and that it shows the work's progress meanwhile.
import assert from "node:assert/strict";
import { open, rm, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";

import { runCommand } from "./run-command.mjs";
import {
  buildDir,
  createWork,
  launchApp,
  silentServer,
  sleep,
  startPulseServer,
  tempDir,
} from "./support.mjs";

const PING = path.join(buildDir, "shell/cantora_wm_ping");
const GiB = 1024 ** 3;

/** Pings the window for `seconds`; answers the helper's figures. */
async function ping(windowId, seconds) {
  return JSON.parse(await runCommand(PING, [windowId, String(seconds), "20"]));
}

/** Pings in rounds of `round` seconds until `done()` holds (and at least once); answers the worst round. */
async function pingWhile(windowId, done, round = 3, limitMs = 240000) {
  const deadline = Date.now() + limitMs;
  let worst = null;
  do {
    const figures = await ping(windowId, round);
    if (!worst || figures.longestMs > worst.longestMs) worst = figures;
  } while (!(await done()) && Date.now() < deadline);
  return worst;
}

function report(name, idle, busy) {
  console.log(
    `ping: ${name}: longest unanswered ${busy.longestMs.toFixed(0)} ms (idle ${idle.longestMs.toFixed(0)} ms, ` +
      `${(busy.longestMs - idle.longestMs).toFixed(0)} ms above; ${busy.answered}/${busy.sent} answered)`,
  );
}

/** A WAV header of a take that stopped growing without being finished (both size fields 0). */
function unfinishedHeader(channels, sampleRate) {
  const h = Buffer.alloc(68);
  h.write("RIFF", 0);
  h.write("WAVE", 8);
  h.write("fmt ", 12);
  h.writeUInt32LE(40, 16);
  h.writeUInt16LE(0xfffe, 20);
  h.writeUInt16LE(channels, 22);
  h.writeUInt32LE(sampleRate, 24);
  h.writeUInt32LE(sampleRate * channels * 4, 28);
  h.writeUInt16LE(channels * 4, 32);
  h.writeUInt16LE(32, 34);
  h.writeUInt16LE(22, 36);
  h.writeUInt16LE(32, 38);
  h.writeUInt32LE((1 << channels) - 1, 40);
  Buffer.from([
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa,
    0x00, 0x38, 0x9b, 0x71,
  ]).copy(h, 44);
  h.write("data", 60);
  return h;
}

// Asks for the recording status every 100 ms from the page, as the capture panel does, and counts
// the answers and the slowest one.
const STATUS_POLLER = () => {
  window.__statusPolls = { answered: 0, slowestMs: 0 };
  setInterval(() => {
    const asked = performance.now();
    window.__cantoraBridge.invoke("native_recording_status").then(() => {
      window.__statusPolls.answered += 1;
      window.__statusPolls.slowestMs = Math.max(
        window.__statusPolls.slowestMs,
        performance.now() - asked,
      );
    });
  }, 100);
};
const statusPolls = (app) => app.execute(() => ({ ...window.__statusPolls }));

// Starts a command without waiting for it; its outcome lands in window.__work.
const startWork = (app, command, args) =>
  app.execute(
    (name, values) => {
      window.__work = null;
      window.__cantoraBridge.invoke(name, values).then(
        (value) => (window.__work = { ok: true, value }),
        (error) => (window.__work = { ok: false, error: String(error) }),
      );
    },
    command,
    args,
  );
const workOutcome = (app) => app.execute(() => window.__work);

// The labels of the progress bars the page shows now.
const progressLabels = (app) =>
  app.execute(() =>
    [
      ...document.querySelectorAll('[aria-label="Work in progress"] label'),
    ].map((label) => label.textContent),
  );

/** Collects every progress label seen until `done()` holds. */
async function watchProgress(app, done) {
  const seen = new Set();
  while (!(await done())) {
    for (const label of await progressLabels(app)) seen.add(label);
    await sleep(100);
  }
  return seen;
}

const CRATE = JSON.stringify({
  "@context": "https://w3id.org/ro/crate/1.2/context",
  "@graph": [
    {
      "@id": "ro-crate-metadata.json",
      "@type": "CreativeWork",
      conformsTo: { "@id": "https://w3id.org/ro/crate/1.2" },
      about: { "@id": "./" },
    },
    { "@id": "./", "@type": "Dataset", name: "Ping", hasPart: [] },
  ],
});

describe("the window answers its window manager while the native side works", () => {
  test("(a) starting against a sound server that never answers", async () => {
    const silent = await silentServer();
    const takes = await tempDir("cantora-takes-");
    let app;
    try {
      app = await launchApp({
        env: { PULSE_SERVER: silent.address, TMPDIR: takes },
        waitForPage: false,
      });
      // From the moment the window is mapped, through the input list's waits on the server.
      let windowId;
      for (let i = 0; i < 200 && !windowId; i += 1) {
        windowId = await app.windowId().catch(() => undefined);
        if (!windowId) await sleep(50);
      }
      assert.ok(windowId, "the main window appeared");
      const busy = await ping(windowId, 9);
      await app.waitForPage();
      await app.execute(STATUS_POLLER);
      const idle = await ping(windowId, 3);
      report("start against a hung sound server", idle, busy);
      const polls = await statusPolls(app);
      assert.ok(polls.answered > 10, `status polls answered: ${JSON.stringify(polls)}`);
      console.log(`status polls: slowest ${polls.slowestMs.toFixed(0)} ms`);
    } finally {
      await app?.dispose();
      await silent.close();
      await rm(takes, { recursive: true, force: true });
    }
  });

  test("(b) packaging a 2 GiB take", async () => {
    const pulse = await startPulseServer(
      "load-module module-null-source source_name=desk format=float32le rate=48000 channels=2\nset-default-source desk\n",
    );
    const takes = await tempDir("cantora-takes-");
    let app;
    try {
      // A take an earlier run left unfinished: recovered at start and named by the native side.
      const take = path.join(takes, "cantora-take-1765000000.wav");
      await writeFile(take, unfinishedHeader(2, 48000));
      const handle = await open(take, "r+");
      await handle.truncate(68 + 2 * GiB);
      await handle.close();

      app = await launchApp({ env: { PULSE_SERVER: pulse.address, TMPDIR: takes } });
      const windowId = await app.windowId();
      await app.execute(STATUS_POLLER);
      const idle = await ping(windowId, 3);
      const recovered = await app.invoke("recovered_takes");
      assert.equal(recovered.ok, true, JSON.stringify(recovered));
      // A package holds takes of the open work only: the take moves into the page's work first.
      const work = await createWork(app);
      const moved = await app.invoke("move_temp_takes", { workId: work.workId });
      assert.equal(moved.ok, true, JSON.stringify(moved));
      const before = await statusPolls(app);

      await startWork(app, "export_archive_package", {
        folderName: "ping-archive",
        externalDescription: "Ping",
        sourceOrganization: null,
        crateMetadata: CRATE,
        files: [],
        takes: moved.value.map((t) => t.takeId),
      });
      const finished = async () => (await workOutcome(app)) !== null;
      const [busy, labels] = await Promise.all([
        pingWhile(windowId, finished),
        watchProgress(app, finished),
      ]);
      report("packaging a 2 GiB take", idle, busy);
      const outcome = await workOutcome(app);
      assert.equal(outcome.ok, true, JSON.stringify(outcome));
      assert.ok(labels.has("Exporting the archive package"), [...labels].join(", "));
      const after = await statusPolls(app);
      assert.ok(after.answered > before.answered + 10, JSON.stringify({ before, after }));
      console.log(`status polls: slowest ${after.slowestMs.toFixed(0)} ms`);
    } finally {
      await app?.dispose();
      await pulse.stop();
      await rm(takes, { recursive: true, force: true });
    }
  });

  test("(c) stopping and fingerprinting a take of an hour's size", async () => {
    // The pipe source delivers a few megabytes a second, so the take starts with an hour of
    // silence written by the test hook, and the source's audio follows it.
    const pulse = await startPulseServer(
      "load-module module-pipe-source source_name=feed file=@DIR@/feed format=float32le rate=48000 channels=1\nset-default-source feed\n",
    );
    const takes = await tempDir("cantora-takes-");
    let app;
    let fifo;
    let feeding = true;
    let feeder;
    try {
      const hourFrames = 3600 * 48000;
      app = await launchApp({
        env: {
          PULSE_SERVER: pulse.address,
          TMPDIR: takes,
          CANTORA_TEST_TAKE_LEAD_FRAMES: String(hourFrames),
        },
      });
      const windowId = await app.windowId();
      await app.execute(STATUS_POLLER);
      const idle = await ping(windowId, 3);

      const started = await app.invoke("start_native_recording", {});
      assert.equal(started.ok, true, JSON.stringify(started));
      const takePath = started.value;
      const hour = hourFrames * 4;
      // The source is fed until the take is stopped. Once the take stops, the server may stop
      // reading the FIFO, so a write can block until the server is gone: the feeder is only
      // waited for after the server has been stopped (the write then fails and the loop ends).
      fifo = await open(path.join(pulse.dir, "feed"), "w");
      const chunk = Buffer.alloc(1024 * 1024);
      feeder = (async () => {
        while (feeding) await fifo.write(chunk);
      })().catch(() => {});
      // The take is stopped once it holds an hour and the audio after it (or after two minutes on a
      // disk too slow for that), and the size it reached is printed.
      const deadline = Date.now() + 120000;
      while ((await stat(takePath)).size < 68 + hour && Date.now() < deadline) await sleep(500);
      const reached = (await stat(takePath)).size;
      assert.ok(reached > 68, "the take holds audio");
      console.log(
        `take stopped at ${(reached / 1e6).toFixed(0)} MB (${((100 * reached) / (68 + hour)).toFixed(0)} % of an hour's size)`,
      );
      const before = await statusPolls(app);

      feeding = false;
      await startWork(app, "stop_native_recording", {});
      const finished = async () => (await workOutcome(app)) !== null;
      const [busy, labels] = await Promise.all([
        pingWhile(windowId, finished, 2),
        watchProgress(app, finished),
      ]);
      report("stopping and fingerprinting a take of an hour's size", idle, busy);
      const outcome = await workOutcome(app);
      assert.equal(outcome.ok, true, JSON.stringify(outcome));
      assert.match(outcome.value, /^[0-9a-f]{64}$/);
      // The fingerprint of a page-cached file may finish between two looks at the page.
      console.log(`progress seen while stopping: ${[...labels].join(", ") || "none"}`);
      const after = await statusPolls(app);
      assert.ok(after.answered > before.answered, JSON.stringify({ before, after }));
      console.log(`status polls: slowest ${after.slowestMs.toFixed(0)} ms`);
    } finally {
      feeding = false;
      await app?.dispose();
      await pulse.stop();
      await fifo?.close().catch(() => {});
      await feeder;
      await rm(takes, { recursive: true, force: true });
    }
  });
});
