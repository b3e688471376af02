import type { CpuAiRuntimes } from '../bridge/nativeTypes';

const CHIPS: readonly [label: string, flag: keyof CpuAiRuntimes][] = [
  ['Basic Pitch (ONNX)', 'basicPitchAvailable'],
  ['Open-Fret (MIDI\u2192Tab)', 'openFretAvailable'],
  ['DeepFilterNet (Denoise)', 'deepFilterAvailable'],
  ['demucs.cpp (Stems)', 'demucsCppAvailable'],
  ['Qwen3-4B (llama.cpp)', 'llamaServerAvailable'],
];

/** The five AI tool chips; they only show what the shell found and have no action. */
export function RuntimeChips({ runtimes }: { runtimes: CpuAiRuntimes | null }) {
  return (
    <section aria-labelledby="ai-runtimes-caption">
      <p id="ai-runtimes-caption" className="text-xs tracking-wide text-muted uppercase">
        Local CPU AI Pipeline (No GPU Required)
      </p>
      <ul className="mt-2 flex flex-wrap gap-1.5">
        {CHIPS.map(([label, flag]) => {
          const ready = runtimes?.[flag] === true;
          return (
            <li
              key={flag}
              className={`rounded-full border px-2.5 py-1 text-[11px] ${
                ready ? 'border-ink text-ink' : 'border-rule text-muted'
              }`}
            >
              {label}: {ready ? 'Ready' : 'Optional'}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
