export interface TuxGuitarReading {
  tracks?: number;
  bars?: number;
  notes?: number;
  error?: string;
}
export declare function readWithTuxGuitar(
  files: Array<{ name: string; bytes: Uint8Array }>,
): TuxGuitarReading[];
