import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it, vi } from 'vitest';
import { buildArchiveCrate, serialiseArchiveCrate, type ArchiveCrateInput } from './archiveCrate';
import { fullStatement } from './formFixtures';
import { recordFromCrate } from './recordCrate';
import {
  COORDINATES_PAIR_MESSAGE,
  DATE_MESSAGE,
  EMPTY_RECORD,
  LANGUAGE_MESSAGE,
  LATITUDE_MESSAGE,
  LONGITUDE_MESSAGE,
  TIME_ZONE_MESSAGE,
  composerLine,
  recordProblems,
  type ArchivalRecord,
} from './recordTerms';

const fullRecord: ArchivalRecord = {
  recordingDate: '2026-03-07T18:30',
  recordingTimeZone: 'Asia/Tbilisi',
  placeName: 'Ushguli, Svaneti',
  latitude: '42.9167',
  longitude: '43.0153',
  people: [
    { name: 'Nino Sulaberidze', role: 'performer' },
    { name: 'Grandmother Eteri', role: 'traditionBearer' },
    { name: 'Levan K.', role: 'collector' },
    { name: 'Ana M.', role: 'arranger' },
    { name: 'Nino Sulaberidze', role: 'transcriber' },
  ],
  authorship: 'traditional',
  instrument: 'Panduri',
  tuning: 'A3 C#4 E4',
  language: 'ka',
  community: 'Svan singers of Ushguli',
  consentStatement: 'Recorded with the family\u2019s consent; not for commercial use.',
  notices: ['tk', 'bc'],
  notes: 'Learned by ear in 1998.',
};

const input = (record: ArchivalRecord | null): ArchiveCrateInput => ({
  ...fullStatement,
  performer: 'Nino Sulaberidze',
  files: [],
  record,
});

type Entity = Record<string, unknown>;
const graphOf = (record: ArchivalRecord | null) => buildArchiveCrate(input(record))['@graph'] as Entity[];
const rootOf = (graph: Entity[]) => graph.find((e) => e['@id'] === './')!;

describe('checking the record in place', () => {
  it.each([
    ['recordingDate', '2026-02-30', DATE_MESSAGE],
    ['recordingDate', '7 March 2026', DATE_MESSAGE],
    ['recordingDate', '2026-03-07T24:10', DATE_MESSAGE],
    ['recordingTimeZone', 'Mars/Olympus', TIME_ZONE_MESSAGE],
    ['recordingTimeZone', '+15:00', TIME_ZONE_MESSAGE],
    ['language', 'english', LANGUAGE_MESSAGE],
    ['language', 'en_GB', LANGUAGE_MESSAGE],
    ['latitude', '91', LATITUDE_MESSAGE],
    ['latitude', '42,9', LATITUDE_MESSAGE],
    ['longitude', '-180.5', LONGITUDE_MESSAGE],
  ] as const)('%s %j: says what is wrong', (field, value, message) => {
    const partner =
      field === 'latitude' ? { longitude: '43' } : field === 'longitude' ? { latitude: '42' } : {};
    expect(recordProblems({ ...EMPTY_RECORD, ...partner, [field]: value })).toEqual({ [field]: message });
  });

  it('asks for both coordinates or neither, and takes good values and empty fields', () => {
    expect(recordProblems({ ...EMPTY_RECORD, latitude: '42.9' })).toEqual({
      longitude: COORDINATES_PAIR_MESSAGE,
    });
    expect(recordProblems({ ...EMPTY_RECORD, longitude: '43' })).toEqual({
      latitude: COORDINATES_PAIR_MESSAGE,
    });
    expect(recordProblems(EMPTY_RECORD)).toEqual({});
    expect(recordProblems(fullRecord)).toEqual({});
    for (const language of ['ka', 'en-GB', 'sr-Latn-RS', 'zh-Hant', 'es-419', 'x-svan'])
      expect(recordProblems({ ...EMPTY_RECORD, language })).toEqual({});
    for (const recordingTimeZone of ['+04:00', '-03:30', 'UTC', 'Europe/Lisbon', 'America/Argentina/Salta'])
      expect(recordProblems({ ...EMPTY_RECORD, recordingTimeZone })).toEqual({});
  });
});

describe('the record in the crate', () => {
  it('round-trips every field through the crate', () => {
    const text = serialiseArchiveCrate(buildArchiveCrate(input(fullRecord)));
    const back = recordFromCrate((JSON.parse(text) as { '@graph': Entity[] })['@graph']);
    expect(back).toEqual(fullRecord);
    expect(recordFromCrate(graphOf({ ...EMPTY_RECORD, authorship: 'unknown' }))).toEqual({
      ...EMPTY_RECORD,
      authorship: 'unknown',
    });
  });

  it('does not make the performer the author of a traditional or anonymous piece', () => {
    for (const authorship of ['traditional', 'unknown'] as const) {
      const root = rootOf(graphOf({ ...fullRecord, authorship }));
      expect(root.author).toBeUndefined();
      expect(root.creditText).toBe(authorship === 'traditional' ? 'Traditional' : 'Unknown');
      expect(root.performer).toEqual([{ '@id': '#person-1' }]);
    }
    const own = rootOf(graphOf({ ...EMPTY_RECORD, authorship: 'performer' }));
    expect(own.author).toEqual({ '@id': '#performer' });
    const noRecord = rootOf(graphOf(null));
    expect(noRecord.author).toEqual({ '@id': '#performer' });
    // The form's performer still performs when no one else is named.
    const traditional = rootOf(graphOf({ ...EMPTY_RECORD, authorship: 'traditional' }));
    expect(traditional.performer).toEqual({ '@id': '#performer' });
    expect(composerLine({ ...EMPTY_RECORD, authorship: 'traditional' }, 'Nino')).toBe('Traditional');
    expect(composerLine({ ...EMPTY_RECORD, authorship: 'performer' }, ' Nino ')).toBe('Nino');
  });

  it('uses schema.org terms with their forms: an offset date, a place with coordinates, a language tag, notices by address', () => {
    const graph = graphOf(fullRecord);
    const root = rootOf(graph);
    expect(root.dateCreated).toBe('2026-03-07T18:30+04:00');
    expect(root.inLanguage).toBe('ka');
    expect(root.conditionsOfAccess).toBe(fullRecord.consentStatement);
    expect(root.usageInfo).toEqual([
      { '@id': 'https://localcontexts.org/notice/tk-notice/' },
      { '@id': 'https://localcontexts.org/notice/bc-notice/' },
    ]);
    const place = graph.find((e) => e['@id'] === '#recording-place')!;
    const geo = graph.find((e) => e['@id'] === (place.geo as Entity)['@id'])!;
    expect(geo).toMatchObject({ '@type': 'GeoCoordinates', latitude: 42.9167, longitude: 43.0153 });
    // A statement that fails its check stays out of the crate.
    const bad = rootOf(graphOf({ ...fullRecord, language: 'english', recordingDate: '2026-13-01' }));
    expect(bad.inLanguage).toBeUndefined();
    expect(bad.dateCreated).toBeUndefined();
  });

  it('passes the RO-Crate validator with all its rules', async () => {
    const require = createRequire(import.meta.url);
    const context = readFileSync(require.resolve('ro-crate/lib/context.json'), 'utf8');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(context, { status: 200 })),
    );
    try {
      const { validate } = require('ro-crate/lib/validator') as {
        validate: (
          crate: string,
          files?: Record<string, { exists: boolean }>,
        ) => Promise<{ status: string }[]>;
      };
      for (const record of [fullRecord, EMPTY_RECORD]) {
        const results = await validate(serialiseArchiveCrate(buildArchiveCrate(input(record))), {});
        expect(results.filter((r) => r.status !== 'success')).toEqual([]);
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
