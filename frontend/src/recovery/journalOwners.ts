// Which journal a starting page may offer. Every window journals under a key of its own and keeps a
// heartbeat beside it while it lives, so a second window never offers (or discards) the live work of
// the first: only journals whose window has gone (closed, crashed, or this same window before a
// reload) are offered, the newest first.

/** How often a live window writes its heartbeat. */
export const HEARTBEAT_MS = 5000;
/** A heartbeat older than this belongs to a window that has gone. */
export const HEARTBEAT_STALE_MS = 3 * HEARTBEAT_MS;

const JOURNAL_PREFIX = 'work:';
const HEARTBEAT_PREFIX = 'alive:';
/** The single key journals had before they had owners; its window is long gone. */
export const OWNERLESS_JOURNAL_KEY = 'work';

export const journalKey = (owner: string): string => JOURNAL_PREFIX + owner;
export const heartbeatKey = (owner: string): string => HEARTBEAT_PREFIX + owner;

export interface StoredEntry {
  key: string;
  value: unknown;
}

function ownerOf(key: string): string | null {
  if (key === OWNERLESS_JOURNAL_KEY) return '';
  return key.startsWith(JOURNAL_PREFIX) ? key.slice(JOURNAL_PREFIX.length) : null;
}

function savedAt(value: unknown): number {
  const at = (value as { savedAt?: unknown } | null)?.savedAt;
  return typeof at === 'number' ? at : 0;
}

/** The journal this window may offer, or null: its own, or one whose window's heartbeat has stopped. */
export function offerableJournal(
  entries: readonly StoredEntry[],
  me: string,
  now: number,
): StoredEntry | null {
  const beats = new Map<string, number>();
  for (const { key, value } of entries)
    if (key.startsWith(HEARTBEAT_PREFIX) && typeof value === 'number')
      beats.set(key.slice(HEARTBEAT_PREFIX.length), value);
  const gone = (owner: string) => {
    if (owner === me) return true;
    const beat = beats.get(owner);
    return beat === undefined || now - beat > HEARTBEAT_STALE_MS || beat > now + HEARTBEAT_STALE_MS;
  };
  let best: StoredEntry | null = null;
  for (const entry of entries) {
    const owner = ownerOf(entry.key);
    if (owner === null || !gone(owner)) continue;
    if (best === null || savedAt(entry.value) > savedAt(best.value)) best = entry;
  }
  return best;
}

/** Heartbeats of windows gone long ago: removed so the store does not grow. */
export function staleHeartbeats(entries: readonly StoredEntry[], me: string, now: number): string[] {
  return entries
    .filter(
      ({ key, value }) =>
        key.startsWith(HEARTBEAT_PREFIX) &&
        key !== heartbeatKey(me) &&
        (typeof value !== 'number' || now - value > 10 * HEARTBEAT_STALE_MS),
    )
    .map(({ key }) => key);
}
