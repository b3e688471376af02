// The native takes finished in this run, as the page knows them, and the one place their package
// identifiers come from.

/** A native take the shell finished: its identifier for the package command, its file and digest. */
export interface NativeTake {
  id: string;
  path: string;
  sha256: string;
}

/**
 * Reads the stop command's answer into a take. The shell's answer is the digest alone, or an object
 * carrying the take's identifier and digest; without an identifier the take is named by its path,
 * which the shell's take registry must then know it by. This is the single place to change when the
 * shell's answer changes.
 */
export function nativeTakeFromStop(path: string, answer: unknown): NativeTake | null {
  if (typeof answer === 'string') return { id: path, path, sha256: answer };
  if (typeof answer === 'object' && answer !== null) {
    const { id, sha256 } = answer as Record<string, unknown>;
    if (typeof id === 'string' && typeof sha256 === 'string') return { id, path, sha256 };
  }
  return null;
}
