/** One audio input as the shell lists it; the name is its identity. */
export interface AudioInput {
  name: string;
  isDefault: boolean;
}

/** Which of the five optional local AI tools are on the executable search path. */
export interface CpuAiRuntimes {
  basicPitchAvailable: boolean;
  openFretAvailable: boolean;
  deepFilterAvailable: boolean;
  demucsCppAvailable: boolean;
  llamaServerAvailable: boolean;
}

/** The input preselected at start-up: the first default one, else the first one, else none (""). */
export function preselectedInputName(inputs: readonly AudioInput[]): string {
  return (inputs.find((input) => input.isDefault) ?? inputs[0])?.name ?? '';
}
