// A private PulseAudio server with virtual devices for the end-to-end tests (scripts/pulse-test-server.sh).
import { mkdtemp, open, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { runCommand } from "./run-command.mjs";

const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

/** A stereo 32-bit float input, "E2E Desk", that plays what is written into @DIR@/desk.fifo (feedPipe). */
export const PIPE_DESK = `load-module module-pipe-source source_name=desk file=@DIR@/desk.fifo format=float32le rate=48000 channels=2 source_properties="device.description='E2E Desk'"
`;

/** The pipe desk as the default input, beside a silent output. */
export const PIPE_DESK_STUDIO = `${PIPE_DESK}load-module module-null-sink sink_name=out
set-default-source desk
`;

/**
 * Starts a private PulseAudio server with virtual devices (server commands, one a line; "@DIR@"
 * stands for the server's folder, e.g. for a pipe source's FIFO). Answers { dir, address, pactl,
 * stop }: pass `address` to launchApp as env.PULSE_SERVER; stop() ends the server and removes its
 * folder.
 */
export async function startPulseServer(devices = "") {
  const dir = await mkdtemp(path.join(tmpdir(), "cantora-pulse-"));
  const script = path.join(repoRoot, "scripts/pulse-test-server.sh");
  const devicesFile = path.join(dir, "devices.pa");
  await writeFile(devicesFile, devices.replaceAll("@DIR@", dir));
  const address = (
    await runCommand(script, ["start", path.join(dir, "server"), devicesFile])
  ).trim();
  return {
    dir,
    address,
    pactl: (...args) =>
      runCommand("pactl", args, { ...process.env, PULSE_SERVER: address }),
    stop: async () => {
      await runCommand(script, ["stop", path.join(dir, "server")]).catch(
        () => {},
      );
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** Writes `bytes` into a pipe source's FIFO; resolves once the source has read them all. */
export async function feedPipe(fifo, bytes) {
  const handle = await open(fifo, "w");
  try {
    await handle.write(bytes);
  } finally {
    await handle.close();
  }
}
