// Long native work as the page shows it: the shell's "progress" events, one running piece of work per
// key ("package", "fingerprint").

export interface WorkProgress {
  work: string;
  label: string;
  done: number;
  total: number;
}

/** Reads one "progress" event's detail; null for anything else. */
export function readProgressEvent(detail: unknown): (WorkProgress & { finished: boolean }) | null {
  if (typeof detail !== 'object' || detail === null) return null;
  const d = detail as Record<string, unknown>;
  if (typeof d.work !== 'string' || typeof d.label !== 'string') return null;
  const count = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0;
  return {
    work: d.work,
    label: d.label,
    done: count(d.done),
    total: count(d.total),
    finished: d.finished === true,
  };
}

/** The running work after one event: finished work leaves, other work is updated or added. */
export function applyProgressEvent(running: readonly WorkProgress[], detail: unknown): WorkProgress[] {
  const event = readProgressEvent(detail);
  if (!event) return [...running];
  const others = running.filter((item) => item.work !== event.work);
  if (event.finished) return others;
  const { finished: _finished, ...item } = event;
  const at = running.findIndex((existing) => existing.work === event.work);
  if (at < 0) return [...others, item];
  const next = [...running];
  next[at] = item;
  return next;
}

/** Work the page may cancel. */
export const CANCELLABLE_WORK: ReadonlySet<string> = new Set(['package', 'import']);

/** 0…1 when the size is known, null otherwise. */
export function fractionOf(item: WorkProgress): number | null {
  return item.total > 0 ? Math.min(1, item.done / item.total) : null;
}
