// Runs a helper program for the end-to-end tests (pactl, xdotool, the sound server script).
import { spawn } from 'node:child_process';

/** Runs `command` to its end; answers its stdout, or rejects with its stderr (or status). */
export function runCommand(command, args, env = process.env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', reject);
    child.on('close', (code) =>
      code === 0 ? resolve(out) : reject(new Error(`${command} ${args.join(' ')}: ${err || code}`)),
    );
  });
}
