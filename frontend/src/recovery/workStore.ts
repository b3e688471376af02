// The crash journal in the web view's persistent storage (IndexedDB): one record per window, read at
// start-up, replaced by autosave, deleted on Discard, with each live window's heartbeat beside it.
// Storage that fails (private windows, a full disk) answers null or false; the page works on without
// recovery.
import {
  heartbeatKey,
  journalKey,
  offerableJournal,
  staleHeartbeats,
  type StoredEntry,
} from './journalOwners';

const DATABASE = 'cantora-studio';
const STORE = 'recovery';

function openDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined') {
      reject(new Error('no IndexedDB'));
      return;
    }
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB open failed'));
  });
}

let database: Promise<IDBDatabase> | null = null;

function db(): Promise<IDBDatabase> {
  database ??= openDatabase().catch((error: unknown) => {
    database = null;
    throw error;
  });
  return database;
}

async function run<T>(mode: IDBTransactionMode, act: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const store = (await db()).transaction(STORE, mode).objectStore(STORE);
  return new Promise((resolve, reject) => {
    const request = act(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

const OWNER_KEY = 'cantora-journal-owner';

function newOwner(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

let owner: string | null = null;

/** This window's name for its journal: kept in the window's session storage, so a reload keeps it. */
export function journalOwner(): string {
  if (owner !== null) return owner;
  try {
    owner = sessionStorage.getItem(OWNER_KEY);
    if (owner === null) {
      owner = newOwner();
      sessionStorage.setItem(OWNER_KEY, owner);
    }
  } catch {
    owner ??= newOwner();
  }
  return owner;
}

async function entries(): Promise<StoredEntry[]> {
  const keys = await run('readonly', (store) => store.getAllKeys());
  const values: unknown[] = await run('readonly', (store) => store.getAll());
  // Every key this store holds is a string.
  return keys.map((key, i) => ({ key: typeof key === 'string' ? key : '', value: values[i] }));
}

/** The journal this window may offer (its own, or one whose window has gone), or null. */
export async function loadOfferedJournal(): Promise<StoredEntry | null> {
  try {
    const all = await entries();
    const now = Date.now();
    for (const key of staleHeartbeats(all, journalOwner(), now))
      await run('readwrite', (store) => store.delete(key));
    return offerableJournal(all, journalOwner(), now);
  } catch {
    return null;
  }
}

/** Writes this window's journal; answers why it could not, or null once written. */
export async function storeWork(work: unknown): Promise<string | null> {
  try {
    await run('readwrite', (store) => store.put(work, journalKey(journalOwner())));
    return null;
  } catch (error) {
    return error instanceof Error && error.message !== '' ? error.message : String(error);
  }
}

/** Forgets this window's journal, or the offered one under `key`. */
export async function forgetWork(key: string = journalKey(journalOwner())): Promise<boolean> {
  try {
    await run('readwrite', (store) => store.delete(key));
    return true;
  } catch {
    return false;
  }
}

/** Tells other windows this one is alive (or, with `alive` false, that it has closed). */
export async function heartbeat(alive = true): Promise<void> {
  const key = heartbeatKey(journalOwner());
  try {
    if (alive) await run('readwrite', (store) => store.put(Date.now(), key));
    else await run('readwrite', (store) => store.delete(key));
  } catch {
    // Without storage there is no journal to protect.
  }
}
