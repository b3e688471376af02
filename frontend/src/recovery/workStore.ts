// The saved work in the web view's persistent storage (IndexedDB): one record, read at start-up,
// replaced by autosave, deleted on Discard. Storage that fails (private windows, a full disk)
// answers null or false; the page works on without recovery.
const DATABASE = 'cantora-studio';
const STORE = 'recovery';
const KEY = 'work';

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
export async function loadStoredWork(): Promise<unknown> {
  try {
    return (await run('readonly', (store) => store.get(KEY))) ?? null;
  } catch {
    return null;
  }
}

/** Writes the journal; answers why it could not, or null once written. */
export async function storeWork(work: unknown): Promise<string | null> {
  try {
    await run('readwrite', (store) => store.put(work, KEY));
    return null;
  } catch (error) {
    return error instanceof Error && error.message !== '' ? error.message : String(error);
  }
}

export async function forgetWork(): Promise<boolean> {
  try {
    await run('readwrite', (store) => store.delete(KEY));
    return true;
  } catch {
    return false;
  }
}
