// Start-up time and memory of the real shell: prints figures, asserts nothing.
//   time from process start to the page's load event (and to the Studio page being drawn);
//   resident memory (VmRSS) of the shell process and of each WebKit helper process after the load.
// Run under a display: xvfb-run -a node bench/startup.mjs [runs]   (CANTORA_BUILD_DIR as for the tests)
import { readdir, readFile } from 'node:fs/promises';

import { appBinary, launchApp, sleep } from '../tests/e2e/support.mjs';

const runs = Number(process.argv[2] ?? 3);

async function status(pid) {
  const text = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  const field = (name) => text.match(new RegExp(`^${name}:\\s*(.*)$`, 'm'))?.[1];
  return {
    name: field('Name'),
    ppid: Number(field('PPid')),
    rssKb: Number.parseInt(field('VmRSS') ?? '0', 10),
  };
}

// The process and all its descendants (the web and network processes run below bubblewrap).
async function processTree(root) {
  const all = [];
  for (const entry of await readdir('/proc')) {
    if (/^\d+$/.test(entry)) all.push({ pid: Number(entry), ...(await status(entry)) });
  }
  const tree = [];
  const wanted = new Set([root]);
  let grown = true;
  while (grown) {
    grown = false;
    for (const proc of all) {
      if (!wanted.has(proc.pid) && wanted.has(proc.ppid)) {
        wanted.add(proc.pid);
        grown = true;
      }
    }
  }
  for (const proc of all) if (wanted.has(proc.pid) && proc.rssKb > 0) tree.push(proc);
  return tree;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (kb) => (kb / 1024).toFixed(1);

console.log(`shell start-up bench: ${appBinary}, ${runs} runs`);
const loads = [];
const drawn = [];
const memory = new Map();
for (let run = 1; run <= runs; run++) {
  const app = await launchApp();
  try {
    const started = await app.startedAt();
    const times = await app.execute(() => {
      const navigation = performance.getEntriesByType('navigation')[0];
      return { origin: performance.timeOrigin, loadEnd: navigation.loadEventEnd };
    });
    const drawnAt = Date.now(); // launchApp waited for the Studio page
    await sleep(1000);
    const tree = await processTree(await app.pid());
    const load = times.origin + times.loadEnd - started;
    loads.push(load);
    drawn.push(drawnAt - started);
    console.log(
      `run ${run}: load event ${load.toFixed(0)} ms after start; page seen drawn by ${(drawnAt - started).toFixed(0)} ms; ` +
        tree.map((proc) => `${proc.name} ${mb(proc.rssKb)} MB`).join(', '),
    );
    for (const proc of tree) memory.set(proc.name, [...(memory.get(proc.name) ?? []), proc.rssKb]);
  } finally {
    await app.dispose();
  }
}
console.log(
  `median: load event ${median(loads).toFixed(0)} ms; Studio page drawn by ${median(drawn).toFixed(0)} ms`,
);
for (const [name, values] of memory) console.log(`median VmRSS ${name}: ${mb(median(values))} MB`);
