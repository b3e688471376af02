// The archival record of a traditional piece: when and where it was recorded, who took part and in
// what role, whose piece it is (the performer's own, traditional or of unknown authorship), the
// instrument, language and community, and the community's conditions of use. Each statement is
// checked as it is typed, and becomes schema.org terms of the crate (added terms where schema.org has
// none).

/** The roles people play in a recording of a traditional piece. */
export const PERSON_ROLES = [
  { role: 'performer', label: 'Performer' },
  { role: 'traditionBearer', label: 'Tradition bearer / source' },
  { role: 'collector', label: 'Collector / recordist' },
  { role: 'arranger', label: 'Arranger' },
  { role: 'transcriber', label: 'Transcriber' },
] as const;

export type PersonRole = (typeof PERSON_ROLES)[number]['role'];

export interface RecordPerson {
  name: string;
  role: PersonRole;
}

/** Whose piece it is: the performer's own (the authorship confirmation), traditional, or unknown. */
export type Authorship = 'performer' | 'traditional' | 'unknown';

/** The Local Contexts Notices a record may carry, by name and address. */
export const LOCAL_CONTEXTS_NOTICES = [
  {
    id: 'tk',
    name: 'Traditional Knowledge (TK) Notice',
    url: 'https://localcontexts.org/notice/tk-notice/',
  },
  {
    id: 'bc',
    name: 'Biocultural (BC) Notice',
    url: 'https://localcontexts.org/notice/bc-notice/',
  },
] as const;

export type NoticeId = (typeof LOCAL_CONTEXTS_NOTICES)[number]['id'];

export interface ArchivalRecord {
  /** YYYY-MM-DD, optionally with a time: YYYY-MM-DDTHH:MM. */
  recordingDate: string;
  /** An IANA zone (Asia/Tbilisi) or a UTC offset (+04:00). */
  recordingTimeZone: string;
  placeName: string;
  latitude: string;
  longitude: string;
  people: RecordPerson[];
  authorship: Authorship;
  instrument: string;
  tuning: string;
  /** BCP 47 tag of the sung text's language. */
  language: string;
  community: string;
  consentStatement: string;
  notices: NoticeId[];
  notes: string;
}

export const EMPTY_RECORD: ArchivalRecord = {
  recordingDate: '',
  recordingTimeZone: '',
  placeName: '',
  latitude: '',
  longitude: '',
  people: [],
  authorship: 'performer',
  instrument: '',
  tuning: '',
  language: '',
  community: '',
  consentStatement: '',
  notices: [],
  notes: '',
};

export const DATE_MESSAGE =
  'Enter the recording date as YYYY-MM-DD, optionally with a time as YYYY-MM-DDTHH:MM.';
export const TIME_ZONE_MESSAGE = 'Enter a time zone such as Asia/Tbilisi or a UTC offset such as +04:00.';
export const LANGUAGE_MESSAGE = 'Enter a BCP 47 language tag such as ka, en-GB or sr-Latn.';
export const LATITUDE_MESSAGE = 'Latitude is a number of degrees from -90 to 90.';
export const LONGITUDE_MESSAGE = 'Longitude is a number of degrees from -180 to 180.';
export const COORDINATES_PAIR_MESSAGE = 'Give both latitude and longitude, or neither.';

/** A record field's problem, by field; fields without one are absent. */
export type RecordProblems = Partial<
  Record<'recordingDate' | 'recordingTimeZone' | 'language' | 'latitude' | 'longitude', string>
>;

const DATE = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?$/;

/** True for a real calendar date (and time), e.g. not 2025-02-30 or 24:00. */
export function isRecordingDate(text: string): boolean {
  const match = DATE.exec(text.trim());
  if (!match) return false;
  const [, y, m, d, hh, mm] = match.map(Number) as [number, number, number, number, number, number];
  const date = new Date(Date.UTC(y, m - 1, d));
  const dayOk = date.getUTCFullYear() === y && date.getUTCMonth() === m - 1 && date.getUTCDate() === d;
  const timeOk = match[4] === undefined || (hh < 24 && mm < 60);
  return dayOk && timeOk && y >= 1000;
}

const OFFSET = /^(?:Z|UTC|[+-](?:0\d|1[0-4]):[0-5]\d)$/;

/** True for a UTC offset (+04:00, -03:30, Z) or a time zone the system knows by IANA name. */
export function isTimeZone(text: string): boolean {
  const zone = text.trim();
  if (OFFSET.test(zone)) return true;
  if (!/^[A-Za-z_]+(?:\/[A-Za-z0-9_+-]+)+$/.test(zone)) return false;
  try {
    new Intl.DateTimeFormat('en', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

// RFC 5646 langtag: language (2-3 letters: no longer primary subtag is registered), extlang,
// script, region, variants, extensions, private use; or a private-use tag alone.
const LANGTAG =
  /^(?:(?:[a-z]{2,3}(?:-[a-z]{3}){0,3})(?:-[a-z]{4})?(?:-(?:[a-z]{2}|\d{3}))?(?:-(?:[a-z\d]{5,8}|\d[a-z\d]{3}))*(?:-[\da-wyz](?:-[a-z\d]{2,8})+)*(?:-x(?:-[a-z\d]{1,8})+)?|x(?:-[a-z\d]{1,8})+)$/i;

/** True for a well-formed BCP 47 language tag that the system's locale data accepts. */
export function isLanguageTag(text: string): boolean {
  const tag = text.trim();
  if (!LANGTAG.test(tag)) return false;
  if (/^x-/i.test(tag)) return true;
  try {
    return Intl.getCanonicalLocales(tag).length === 1;
  } catch {
    return false;
  }
}

function degrees(text: string, limit: number): number | null {
  const trimmed = text.trim();
  if (!/^[+-]?\d+(?:\.\d+)?$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Math.abs(value) <= limit ? value : null;
}

/** What is wrong with the record's checked fields; an empty field is never wrong (all are optional). */
export function recordProblems(record: ArchivalRecord): RecordProblems {
  const problems: RecordProblems = {};
  if (record.recordingDate.trim() && !isRecordingDate(record.recordingDate))
    problems.recordingDate = DATE_MESSAGE;
  if (record.recordingTimeZone.trim() && !isTimeZone(record.recordingTimeZone))
    problems.recordingTimeZone = TIME_ZONE_MESSAGE;
  if (record.language.trim() && !isLanguageTag(record.language)) problems.language = LANGUAGE_MESSAGE;
  const lat = record.latitude.trim();
  const lon = record.longitude.trim();
  if (lat && degrees(lat, 90) === null) problems.latitude = LATITUDE_MESSAGE;
  if (lon && degrees(lon, 180) === null) problems.longitude = LONGITUDE_MESSAGE;
  if (!problems.latitude && !problems.longitude && Boolean(lat) !== Boolean(lon)) {
    if (lat) problems.longitude = COORDINATES_PAIR_MESSAGE;
    else problems.latitude = COORDINATES_PAIR_MESSAGE;
  }
  return problems;
}

/** The composer line of the score files: the author when known, else "Traditional" or "Unknown". */
export function composerLine(record: ArchivalRecord, performer: string): string | undefined {
  if (record.authorship === 'traditional') return 'Traditional';
  if (record.authorship === 'unknown') return 'Unknown';
  return performer.trim() || undefined;
}

/**
 * The record with the score's instrument and tuning where the performer left them blank: what the
 * performer wrote always wins.
 */
export function withScoreInstrument(
  record: ArchivalRecord,
  facts: { instrument: string | null; tuning: string | null } | null,
): ArchivalRecord {
  if (!facts) return record;
  return {
    ...record,
    instrument: record.instrument.trim() ? record.instrument : (facts.instrument ?? ''),
    tuning: record.tuning.trim() ? record.tuning : (facts.tuning ?? ''),
  };
}

/** A stored record read back: what is not of the record's shape takes its empty value. */
export function asArchivalRecord(value: unknown): ArchivalRecord {
  const stored = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const record: ArchivalRecord = { ...EMPTY_RECORD, people: [], notices: [] };
  const texts = [
    'recordingDate',
    'recordingTimeZone',
    'placeName',
    'latitude',
    'longitude',
    'instrument',
    'tuning',
    'language',
    'community',
    'consentStatement',
    'notes',
  ] as const;
  for (const key of texts) if (typeof stored[key] === 'string') record[key] = stored[key];
  if (stored.authorship === 'traditional' || stored.authorship === 'unknown')
    record.authorship = stored.authorship;
  if (Array.isArray(stored.people))
    record.people = stored.people.flatMap((person: unknown) => {
      const p = typeof person === 'object' && person !== null ? (person as Record<string, unknown>) : {};
      const role = PERSON_ROLES.find((r) => r.role === p.role)?.role;
      return typeof p.name === 'string' && role ? [{ name: p.name, role }] : [];
    });
  if (Array.isArray(stored.notices))
    record.notices = LOCAL_CONTEXTS_NOTICES.filter((n) => (stored.notices as unknown[]).includes(n.id)).map(
      (n) => n.id,
    );
  return record;
}
