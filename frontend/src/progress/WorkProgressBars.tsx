import { useEffect, useState } from 'react';
import { invoke, onNativeEvent } from '../bridge/bridge';
import { applyProgressEvent, CANCELLABLE_WORK, fractionOf, type WorkProgress } from './workProgress';

/** One bar per piece of long native work while it runs, with its name and, where it can stop, Cancel. */
export function WorkProgressBars() {
  const [running, setRunning] = useState<WorkProgress[]>([]);
  useEffect(
    () => onNativeEvent('progress', (detail) => setRunning((now) => applyProgressEvent(now, detail))),
    [],
  );
  if (running.length === 0) return null;
  return (
    <section aria-label="Work in progress" className="flex flex-col gap-2 border-b border-ink py-3">
      {running.map((item) => {
        const fraction = fractionOf(item);
        return (
          <div key={item.work} className="flex items-center gap-3 text-sm">
            <label className="min-w-48" htmlFor={`work-${item.work}`}>
              {item.label}
            </label>
            <progress
              id={`work-${item.work}`}
              className="h-2 flex-1"
              max={1}
              {...(fraction === null ? {} : { value: fraction })}
            />
            {fraction !== null && (
              <span className="w-12 text-right tabular-nums">{Math.floor(fraction * 100)}%</span>
            )}
            {CANCELLABLE_WORK.has(item.work) && (
              <button
                type="button"
                className="border border-ink px-2 py-0.5"
                onClick={() => {
                  invoke('cancel_work', { work: item.work }).catch(() => {});
                }}
              >
                Cancel
              </button>
            )}
          </div>
        );
      })}
    </section>
  );
}
