// The crash journal in the web view's persistent storage (IndexedDB): one record per work, read when
// the work opens, replaced by autosave, deleted on Discard or once the work's files hold it. A work
// open in one window is locked against every other, so each record has a single writer. Storage
// that fails (private windows, a full disk) answers null or false; the page works on without it.
const DATABASE = 'cantora-studio';
const STORE = 'recovery';

/** The journal's key for a work; with no work open (works unreadable) the page keeps one of its own. */
export const journalKey = (workId: string | null) => (workId === null ? 'work' : `work:${workId}`);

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

/** The stored record as it was written, or null when there is none or storage fails. */
export async function loadStoredWork(key: string): Promise<unknown> {
  try {
    return (await run('readonly', (store) => store.get(key))) ?? null;
  } catch {
    return null;
  }
}

/** Writes the journal; answers why it could not, or null once written. */
export async function storeWork(key: string, work: unknown): Promise<string | null> {
  try {
    await run('readwrite', (store) => store.put(work, key));
    return null;
  } catch (error) {
    return error instanceof Error && error.message !== '' ? error.message : String(error);
  }
}

export async function forgetWork(key: string): Promise<boolean> {
  try {
    await run('readwrite', (store) => store.delete(key));
    return true;
  } catch {
    return false;
  }
}
