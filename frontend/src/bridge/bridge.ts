// The page's side of the command bridge. The desktop shell injects one global object under
// BRIDGE_NAME before any page script runs; in an ordinary browser (the web preview) it is absent.

const BRIDGE_NAME = '__cantoraBridge';

export interface Bridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Listens for the native event `name`; answers the function that stops listening. */
  on?(name: string, callback: (detail: unknown) => void): () => void;
}

function bridgeOf(win: object): Bridge | undefined {
  return (win as Record<string, Bridge | undefined>)[BRIDGE_NAME];
}

// Set by the shell on the one load that follows an unexpected end of the page's web process.
const CRASH_RELOAD_FLAG = '__cantoraReloadedAfterCrash';

/** True when the shell has just reloaded this page because its previous one stopped unexpectedly. */
export function reloadedAfterCrash(): boolean {
  return (
    typeof window !== 'undefined' &&
    (window as unknown as Record<string, unknown>)[CRASH_RELOAD_FLAG] === true
  );
}

/** True when the page runs inside the desktop shell (the bridge object is a property of window). */
export function hasNativeBridge(): boolean {
  return typeof window !== 'undefined' && BRIDGE_NAME in window;
}

/**
 * Calls a native command. Resolves with the decoded answer; rejects with the native error text
 * as a plain string.
 */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = typeof window === 'undefined' ? undefined : bridgeOf(window);
  // The shell answers a failed command with its message as a plain string; so does a missing one.
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- same form as the shell's errors
  if (!bridge) return Promise.reject(`Command ${command} not found`);
  return bridge.invoke(command, args) as Promise<T>;
}

/**
 * Listens for the native side's event `name` (e.g. "progress"); answers the function that stops
 * listening. Outside the shell nothing ever arrives.
 */
export function onNativeEvent(name: string, callback: (detail: unknown) => void): () => void {
  const bridge = typeof window === 'undefined' ? undefined : bridgeOf(window);
  if (!bridge?.on) return () => {};
  return bridge.on(name, callback);
}
