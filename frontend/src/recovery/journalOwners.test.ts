import { describe, expect, it } from 'vitest';
import {
  HEARTBEAT_STALE_MS,
  heartbeatKey,
  journalKey,
  offerableJournal,
  OWNERLESS_JOURNAL_KEY,
  staleHeartbeats,
  type StoredEntry,
} from './journalOwners';

const NOW = 1_800_000_000_000;
const journal = (key: string, savedAt: number): StoredEntry => ({ key, value: { savedAt } });
const beat = (owner: string, at: number): StoredEntry => ({ key: heartbeatKey(owner), value: at });

describe('which journal a starting window offers', () => {
  it.each([
    [
      'its own journal (a reload), even with its own heartbeat fresh',
      [journal(journalKey('me'), 1), beat('me', NOW)],
      journalKey('me'),
    ],
    ['nothing of a window that is alive', [journal(journalKey('first'), 5), beat('first', NOW - 1000)], null],
    [
      "a journal whose window's heartbeat stopped",
      [journal(journalKey('gone'), 5), beat('gone', NOW - HEARTBEAT_STALE_MS - 1)],
      journalKey('gone'),
    ],
    [
      'a journal whose window left no heartbeat (closed)',
      [journal(journalKey('closed'), 5)],
      journalKey('closed'),
    ],
    [
      'the journal kept before journals had owners',
      [journal(OWNERLESS_JOURNAL_KEY, 5)],
      OWNERLESS_JOURNAL_KEY,
    ],
    [
      'the newest of those that may be offered, never the live one',
      [
        journal(journalKey('old'), 1),
        journal(journalKey('new'), 9),
        journal(journalKey('live'), 20),
        beat('live', NOW),
      ],
      journalKey('new'),
    ],
    [
      'a heartbeat far in the future (the clock was set back) counts as gone',
      [journal(journalKey('odd'), 5), beat('odd', NOW + 10 * HEARTBEAT_STALE_MS)],
      journalKey('odd'),
    ],
    ['nothing when only heartbeats are stored', [beat('first', NOW)], null],
  ])('%s', (_, entries, want) => {
    expect(offerableJournal(entries, 'me', NOW)?.key ?? null).toBe(want);
  });

  it("removes only heartbeats of windows gone long ago, never this window's", () => {
    const entries = [
      beat('me', 0),
      beat('recent', NOW - 1000),
      beat('ancient', 0),
      journal(journalKey('ancient'), 1),
    ];
    expect(staleHeartbeats(entries, 'me', NOW)).toEqual([heartbeatKey('ancient')]);
  });
});
