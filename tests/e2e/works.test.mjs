// Works in the real shell: a work made, recorded into from a private PulseAudio server, closed, and
// found again with its take verified at the next start, all through the page's bridge.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  feedPipe,
  homeEnv,
  createWork,
  launchApp,
  sleep,
  startPulseServer,
  PIPE_DESK_STUDIO,
  tempDir,
} from "./support.mjs";


const TITLE = "Чакруло ჩაკრულო 合唱";

/** Half a second of a stereo 48 kHz sine as float32le bytes. */
function sineBytes() {
  const frames = 24000;
  const samples = new Float32Array(frames * 2);
  for (let i = 0; i < frames; i++) {
    samples[2 * i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 48000);
    samples[2 * i + 1] = 0.25 * Math.sin((2 * Math.PI * 660 * i) / 48000);
  }
  return Buffer.from(samples.buffer);
}

/** A finished 32-bit float take as an earlier version left it in the temporary folder. */
function earlierTake() {
  const data = Buffer.alloc(48000 * 4); // a second of mono silence
  const header = Buffer.alloc(68);
  header.write("RIFF", 0);
  header.writeUInt32LE(60 + data.length, 4);
  header.write("WAVE", 8);
  header.write("fmt ", 12);
  header.writeUInt32LE(40, 16);
  header.writeUInt16LE(0xfffe, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(48000, 24);
  header.writeUInt32LE(48000 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(32, 34);
  header.writeUInt16LE(22, 36);
  header.writeUInt16LE(32, 38);
  header.writeUInt32LE(1, 40);
  Buffer.from([
    3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71,
  ]).copy(header, 44);
  header.write("data", 60);
  header.writeUInt32LE(data.length, 64);
  return Buffer.concat([header, data]);
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function ok(answer) {
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

describe("works in the real shell", () => {
  let pulse;
  let home;
  let temp;

  before(async () => {
    pulse = await startPulseServer(PIPE_DESK_STUDIO);
    home = await tempDir("cantora-home-");
    temp = await tempDir("cantora-tmp-");
  });

  after(async () => {
    await pulse?.stop();
    for (const dir of [home, temp])
      if (dir) await rm(dir, { recursive: true, force: true });
  });

  const launch = () =>
    launchApp({
      env: { PULSE_SERVER: pulse.address, TMPDIR: temp, ...homeEnv(home) },
    });

  test("a take recorded into a work is listed and verified after a restart, and the work goes to the trash", async () => {
    const root = path.join(home, "Music", "Cantora Studio");
    const earlier = earlierTake();
    await writeFile(path.join(temp, "cantora-take-1797209852.wav"), earlier, {
      mode: 0o600,
    });

    let app = await launch();
    let work;
    let recorded;
    try {
      // The page opens a work of its own at start (the page as it stands, on a first start).
      const pageWork = await createWork(app);
      assert.equal(path.dirname(pageWork.path), root);
      assert.deepEqual(await app.invoke("open_work", { workId: ".." }), {
        ok: false,
        error: "No such work.",
      });

      work = ok(await app.invoke("create_work", { title: TITLE }));
      assert.equal(work.workId, TITLE);
      assert.equal(work.path, path.join(root, TITLE));
      assert.equal(work.earlierTempTakes, 1);
      assert.deepEqual(work.takes, []);
      assert.equal((await stat(work.path)).mode & 0o777, 0o700);

      const started = ok(
        await app.invoke("start_native_recording", { deviceName: null }),
      );
      assert.equal(path.dirname(started), work.path);
      await feedPipe(path.join(pulse.dir, "desk.fifo"), sineBytes());
      await sleep(800);
      const fingerprint = ok(await app.invoke("stop_native_recording", {}));
      recorded = path.basename(started);
      assert.equal((await stat(started)).mode & 0o777, 0o600);
      assert.equal(fingerprint, sha256(await readFile(started)));

      const [take] = ok(
        await app.invoke("work_takes", { workId: work.workId }),
      );
      assert.equal(take.fileName, recorded);
      assert.equal(take.sha256, fingerprint);
      assert.equal(take.sampleRate, 48000);
      assert.equal(take.channels, 2);
      assert.equal(take.origin, "recorded");
      assert.equal(take.fixity, "verified");
      assert.equal(take.kept, true);

      // The take's bytes reach the page with Range requests, so its audio element can seek.
      const ranged = await app.executeAsync(async (url) => {
        const part = await fetch(url, { headers: { Range: "bytes=4-11" } });
        const tail = await fetch(url, { headers: { Range: "bytes=-4" } });
        const beyond = await fetch(url, {
          headers: { Range: "bytes=999999999-" },
        });
        return {
          status: part.status,
          contentRange: part.headers.get("Content-Range"),
          type: part.headers.get("Content-Type"),
          bytes: [...new Uint8Array(await part.arrayBuffer())],
          tail: [tail.status, (await tail.arrayBuffer()).byteLength],
          beyond: beyond.status,
        };
      }, `cantora://app/takes/${take.takeId}`);
      const file = await readFile(started);
      assert.equal(ranged.status, 206);
      assert.equal(ranged.contentRange, `bytes 4-11/${file.length}`);
      assert.equal(ranged.type, "audio/wav");
      assert.deepEqual(ranged.bytes, [...file.subarray(4, 12)]);
      assert.deepEqual(ranged.tail, [206, 4]);
      assert.equal(ranged.beyond, 416);

      const moved = ok(
        await app.invoke("move_temp_takes", { workId: work.workId }),
      );
      assert.equal(moved.length, 1);
      assert.equal(moved[0].fileName, "cantora-take-1797209852.wav");
      assert.equal(moved[0].origin, "moved");
      assert.equal(moved[0].sha256, sha256(earlier));
      assert.deepEqual(await readdir(temp), []);

      // An import copies on a worker; the page names only a file the performer chose in the chooser.
      assert.deepEqual(
        await app.invoke("import_recording", {
          workId: work.workId,
          choice: "0123456789abcdef",
        }),
        { ok: false, error: "No recording was chosen to import." },
      );
      const field = path.join(home, "field-recording.wav");
      await writeFile(field, earlier);
      const imported = ok(
        await app.invoke("import_recording", {
          workId: work.workId,
          path: field,
        }),
      );
      assert.equal(imported.fileName, "field-recording.wav");
      assert.equal(imported.origin, "imported");
      assert.equal(imported.sha256, sha256(earlier));

      ok(
        await app.invoke("save_work_score", {
          workId: work.workId,
          base64: "R1Agc2NvcmU=",
        }),
      );
      ok(
        await app.invoke("save_work_state", {
          workId: work.workId,
          state: { cursor: { bar: 2 } },
        }),
      );
      assert.equal(await app.quit(), 0);
    } finally {
      await app.dispose();
    }

    app = await launch();
    try {
      const listed = ok(await app.invoke("list_works", {}));
      assert.equal(listed.lastWorkId, TITLE);
      assert.deepEqual(
        listed.works
          .filter((w) => w.workId === TITLE)
          .map((w) => [w.workId, w.title, w.takes]),
        [[TITLE, TITLE, 3]],
      );
      const opened = ok(await app.invoke("open_work", { workId: TITLE }));
      assert.equal(opened.score, "R1Agc2NvcmU=");
      // The page, which opened the work again at start, may have saved its own state since.
      assert.equal(typeof opened.state, "object");
      assert.equal(opened.earlierTempTakes, 0);
      assert.deepEqual(opened.problems, []);
      let takes = opened.takes;
      for (
        let i = 0;
        i < 100 && takes.some((t) => t.fixity === "pending");
        i++
      ) {
        await sleep(100);
        takes = ok(await app.invoke("work_takes", { workId: TITLE }));
      }
      assert.deepEqual(
        takes.map((t) => [t.fileName, t.fixity]),
        [
          [recorded, "verified"],
          ["cantora-take-1797209852.wav", "verified"],
          ["field-recording.wav", "verified"],
        ],
      );
      // The record lists both takes with their fingerprints.
      const record = JSON.parse(
        await readFile(path.join(work.path, "ro-crate-metadata.json"), "utf8"),
      );
      const files = record["@graph"].filter((e) => e["@type"] === "File");
      assert.deepEqual(
        files.map((f) => [f["@id"], f.sha256]),
        takes.map((t) => [t.fileName, t.sha256]),
      );

      ok(await app.invoke("trash_work", { workId: TITLE }));
      assert.ok(!(await readdir(root)).includes(TITLE));
      const trashed = path.join(home, ".local/share/Trash/files", TITLE);
      assert.ok((await readFile(path.join(trashed, recorded))).length > 68);
      assert.equal(await app.quit(), 0);
    } finally {
      await app.dispose();
    }
  });
});
