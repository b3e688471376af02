// A private PulseAudio server with virtual devices for the end-to-end tests (scripts/pulse-test-server.sh).
import { spawn } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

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
  const run = (command, args, env = process.env) =>
    new Promise((resolve, reject) => {
      const child = spawn(command, args, {
        env,
        stdio: ["ignore", "pipe", "pipe"],
      });
      let out = "";
      let err = "";
      child.stdout.on("data", (chunk) => (out += chunk));
      child.stderr.on("data", (chunk) => (err += chunk));
      child.on("error", reject);
      child.on("close", (code) =>
        code === 0
          ? resolve(out)
          : reject(new Error(`${command} ${args.join(" ")}: ${err || code}`)),
      );
    });
  const address = (
    await run(script, ["start", path.join(dir, "server"), devicesFile])
  ).trim();
  return {
    dir,
    address,
    pactl: (...args) =>
      run("pactl", args, { ...process.env, PULSE_SERVER: address }),
    stop: async () => {
      await run(script, ["stop", path.join(dir, "server")]).catch(() => {});
      await rm(dir, { recursive: true, force: true });
    },
  };
}
