export interface TuxGuitarReading {
  tracks?: number;
  bars?: number;
  notes?: number;
  error?: string;
  /** With { notes: true }: the first track's string pitches (highest first) and capo fret. */
  strings?: number[];
  capo?: number;
  /** With { notes: true }: every note of the first track, string 1 the highest. */
  noteList?: TuxGuitarNote[];
}
export interface TuxGuitarNote {
  bar: number;
  string: number;
  fret: number;
  /** Highest bend point, in TuxGuitar's units (a semitone is 2). */
  bend: number;
  effects: string[];
}
export declare function readWithTuxGuitar(
  files: Array<{ name: string; bytes: Uint8Array }>,
  options?: { notes?: boolean },
): TuxGuitarReading[];
