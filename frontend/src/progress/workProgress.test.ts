import { describe, expect, it } from 'vitest';
import { applyProgressEvent, fractionOf, readProgressEvent } from './workProgress';

describe('the running work after each progress event', () => {
  it('adds, updates in place, and removes finished work', () => {
    const steps: [unknown, string[]][] = [
      [{ work: 'package', label: 'Exporting the archive package', done: 0, total: 100 }, ['package 0/100']],
      [
        { work: 'fingerprint', label: 'Fingerprinting the take', done: 5, total: 10 },
        ['package 0/100', 'fingerprint 5/10'],
      ],
      [
        { work: 'package', label: 'Exporting the archive package', done: 40, total: 100 },
        ['package 40/100', 'fingerprint 5/10'],
      ],
      // Anything else changes nothing.
      [null, ['package 40/100', 'fingerprint 5/10']],
      [{ work: 3, label: 'x' }, ['package 40/100', 'fingerprint 5/10']],
      [
        { work: 'package', label: 'Exporting the archive package', done: 100, total: 100, finished: true },
        ['fingerprint 5/10'],
      ],
      [{ work: 'fingerprint', label: 'Fingerprinting the take', done: 10, total: 10, finished: true }, []],
    ];
    let running = applyProgressEvent([], undefined);
    for (const [event, expected] of steps) {
      running = applyProgressEvent(running, event);
      expect(running.map((item) => `${item.work} ${item.done}/${item.total}`)).toEqual(expected);
    }
  });

  it('reads bad counts as zero and an unknown size as no fraction', () => {
    const item = readProgressEvent({ work: 'package', label: 'L', done: -4, total: 'x' });
    expect(item).toEqual({ work: 'package', label: 'L', done: 0, total: 0, finished: false });
    expect(fractionOf(item!)).toBeNull();
    expect(fractionOf({ work: 'w', label: 'L', done: 30, total: 20 })).toBe(1);
  });
});
