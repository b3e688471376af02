// The page in the real shell when the sound server offers no output: a server with inputs only, and
// no reachable server at all. The page must still draw the editor, answer bridge calls and react to
// the user; only playback may be missing, and then the editor says so.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { describe, test } from "node:test";

import {
  createWork,
  launchApp,
  silentServer,
  sleep,
  startPulseServer,
  startTake,
  tempDir,
} from "./support.mjs";

const INPUTS_ONLY = `load-module module-null-source source_name=desk format=float32le rate=48000 channels=2 description="Desk Line"
set-default-source desk
`;

const CASES = [
  {
    name: "a server with inputs only",
    devices: INPUTS_ONLY,
    inputs: { ok: true, names: ["Desk Line"] },
    playback: false,
  },
  {
    name: "no reachable server",
    address: "unix:/nonexistent/cantora-pulse",
    inputs: { ok: false, names: [] },
    playback: true,
  },
  {
    // Accepts connections and never says a word: every wait on it ends at its deadline, and the
    // page's audio output stays off rather than waiting on it.
    name: "a server that never answers",
    silent: true,
    inputs: { ok: false, names: [] },
    playback: false,
  },
];

const editorStatus = () =>
  document.querySelector("[data-testid=editor-status]").textContent;

describe("the page without an audio output", () => {
  for (const c of CASES) {
    test(c.name, async () => {
      const pulse =
        c.devices !== undefined
          ? await startPulseServer(c.devices)
          : c.silent
            ? await silentServer()
            : null;
      const takes = await tempDir("cantora-takes-");
      let app;
      try {
        app = await launchApp({
          env: { PULSE_SERVER: pulse?.address ?? c.address, TMPDIR: takes },
        });
        await app.waitFor(
          () => document.querySelector("[data-testid=highlight-box]") !== null,
          {
            what: "the first template drawn",
            timeoutMs: 30000,
          },
        );
        assert.match(
          await app.execute(editorStatus),
          /^Loaded "Heritage Fingerstyle Etude"/,
        );

        const answer = await app.invoke("list_audio_inputs");
        assert.equal(answer.ok, c.inputs.ok, JSON.stringify(answer));
        if (answer.ok)
          assert.deepEqual(
            answer.value.map((d) => d.name),
            c.inputs.names,
          );

        // The page reacts to the user: a click on Play Score either starts the player or says
        // plainly that nothing can sound. The page opens its work beside the editor at start, so
        // the click waits until the page has stopped moving.
        await createWork(app);
        await sleep(1500);
        await app.click(await app.findByText("Play Score", "button"));
        const reaction = await app.waitFor(
          () => {
            const status = document.querySelector(
              "[data-testid=editor-status]",
            ).textContent;
            if (
              status.startsWith("Playback unavailable") ||
              status.startsWith("Engine notice")
            )
              return status;
            return [...document.querySelectorAll("button")].some(
              (b) => b.textContent === "Pause",
            )
              ? "playing"
              : false;
          },
          { what: "an answer to Play Score", timeoutMs: 30000 },
        );
        assert.equal(
          reaction,
          c.playback
            ? "playing"
            : "Playback unavailable: no audio output device.",
        );
        // Scripts still run and the bridge still answers after the play request.
        assert.equal((await app.invoke("list_audio_inputs")).ok, c.inputs.ok);

        if (c.inputs.ok) {
          // Recording from an input needs no output.
          await createWork(app);
          const recordButton = () =>
            [...document.querySelectorAll("button")].find((b) =>
              /^(Record Studio Take|Stop Capture)/.test(b.textContent),
            )?.textContent ?? null;
          await startTake(app);
          await app.waitFor(
            `return (${recordButton})() === 'Stop Capture (00:01)';`,
            {
              what: "one second of recording",
              timeoutMs: 15000,
            },
          );
          await app.click(await app.findByText("Stop Capture", "button"));
          const saved = await app.waitFor(
            () =>
              [...document.querySelectorAll('[role="status"]')]
                .map((n) => n.textContent)
                .find((t) => t.startsWith("Saved native WAV")) ?? false,
            { what: "the saved take", timeoutMs: 15000 },
          );
          assert.match(
            saved,
            /^Saved native WAV \(.+\) · SHA-256: [0-9a-f]{16}…$/,
          );
        }
        assert.equal(await app.quit(), 0);
      } finally {
        await app?.dispose();
        await (pulse?.stop ?? pulse?.close)?.call(pulse);
        await rm(takes, { recursive: true, force: true });
      }
    });
  }
});
