// The native takes finished in this run, as the page knows them, and the one place their package
// identifiers come from.

/** A native take the shell finished: its identifier for the package command, its file and digest. */
export interface NativeTake {
  id: string;
  path: string;
  sha256: string;
}

/**
 * Reads the stop command's answer (the take's digest) into a take named by the identifier the shell's
 * take registry gave it; the package command accepts only such identifiers, never a path.
 */
export function nativeTakeFromStop(id: string, path: string, answer: unknown): NativeTake | null {
  return typeof answer === 'string' ? { id, path, sha256: answer } : null;
}
