// The archival record as crate terms, and back. schema.org terms where schema.org has one
// (dateCreated, locationCreated + geo, performer, contributor, inLanguage, conditionsOfAccess,
// usageInfo, creditText); the rest are added terms of this application's vocabulary.
import {
  EMPTY_RECORD,
  LOCAL_CONTEXTS_NOTICES,
  PERSON_ROLES,
  isRecordingDate,
  isTimeZone,
  recordProblems,
  type ArchivalRecord,
} from './recordTerms';

type Entity = Record<string, unknown>;

/** The added terms the record uses, in the order they are defined in the crate's context. */
export const RECORD_TERMS = [
  'authorship',
  'recordingTimeZone',
  'traditionBearer',
  'collector',
  'arranger',
  'transcriber',
  'musicalInstrument',
  'instrumentTuning',
  'community',
  'archivalNotes',
] as const;

const PLACE_ID = '#recording-place';
const GEO_ID = '#recording-place-geo';
const personId = (index: number) => `#person-${String(index + 1)}`;

/** The root's terms and the entities the record adds to a crate. */
export interface RecordTerms {
  root: Entity;
  entities: Entity[];
}

function fact(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** "+04:00" for an offset or an IANA zone at the given day, or null when it cannot be told. */
function offsetAt(zone: string, day: string): string | null {
  const trimmed = zone.trim();
  if (trimmed === 'Z' || trimmed === 'UTC') return 'Z';
  if (/^[+-]\d{2}:\d{2}$/.test(trimmed)) return trimmed;
  try {
    const name = new Intl.DateTimeFormat('en', { timeZone: trimmed, timeZoneName: 'longOffset' })
      .formatToParts(new Date(`${day.slice(0, 10)}T12:00:00Z`))
      .find((part) => part.type === 'timeZoneName')?.value;
    if (name === 'GMT') return 'Z';
    const match = /^GMT([+-]\d{2}:\d{2})$/.exec(name ?? '');
    return match ? match[1]! : null;
  } catch {
    return null;
  }
}

/** The record's statements as crate terms; statements that are empty or fail their check are left out. */
export function recordTerms(record: ArchivalRecord): RecordTerms {
  const problems = recordProblems(record);
  const root: Entity = {};
  const entities: Entity[] = [];

  root.authorship = record.authorship;
  if (record.authorship === 'traditional') root.creditText = 'Traditional';
  if (record.authorship === 'unknown') root.creditText = 'Unknown';

  const date = fact(record.recordingDate);
  const zone = fact(record.recordingTimeZone);
  if (date !== null && isRecordingDate(date)) {
    const offset = zone !== null && isTimeZone(zone) && date.includes('T') ? offsetAt(zone, date) : null;
    root.dateCreated = offset === null ? date : `${date}${offset}`;
  }
  if (zone !== null && !problems.recordingTimeZone) root.recordingTimeZone = zone;

  const placeName = fact(record.placeName);
  const hasGeo = !problems.latitude && !problems.longitude && fact(record.latitude) !== null;
  if (placeName !== null || hasGeo) {
    const place: Entity = { '@id': PLACE_ID, '@type': 'Place' };
    if (placeName !== null) place.name = placeName;
    if (hasGeo) {
      place.geo = { '@id': GEO_ID };
      entities.push({
        '@id': GEO_ID,
        '@type': 'GeoCoordinates',
        latitude: Number(record.latitude.trim()),
        longitude: Number(record.longitude.trim()),
      });
    }
    entities.unshift(place);
    root.locationCreated = { '@id': PLACE_ID };
  }

  const people = record.people.filter((person) => fact(person.name) !== null);
  if (people.length > 0) {
    people.forEach((person, i) =>
      entities.push({ '@id': personId(i), '@type': 'Person', name: person.name.trim() }),
    );
    root.contributor = people.map((_, i) => ({ '@id': personId(i) }));
    for (const { role } of PERSON_ROLES) {
      const ids = people.flatMap((person, i) => (person.role === role ? [{ '@id': personId(i) }] : []));
      if (ids.length > 0) root[role] = ids;
    }
  }

  const instrument = fact(record.instrument);
  if (instrument !== null) root.musicalInstrument = instrument;
  const tuning = fact(record.tuning);
  if (tuning !== null) root.instrumentTuning = tuning;
  const language = fact(record.language);
  if (language !== null && !problems.language) root.inLanguage = language;
  const community = fact(record.community);
  if (community !== null) root.community = community;
  const consent = fact(record.consentStatement);
  if (consent !== null) root.conditionsOfAccess = consent;
  const notices = LOCAL_CONTEXTS_NOTICES.filter((notice) => record.notices.includes(notice.id));
  if (notices.length > 0) {
    root.usageInfo = notices.map((notice) => ({ '@id': notice.url }));
    for (const notice of notices)
      entities.push({ '@id': notice.url, '@type': 'CreativeWork', name: notice.name });
  }
  const notes = fact(record.notes);
  if (notes !== null) root.archivalNotes = notes;
  return { root, entities };
}

function refs(value: unknown): string[] {
  const list = Array.isArray(value) ? value : value === undefined ? [] : [value];
  return list.flatMap((item) =>
    item !== null && typeof item === 'object' && typeof (item as Entity)['@id'] === 'string'
      ? [(item as Entity)['@id'] as string]
      : [],
  );
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The record a crate's graph states, as the form shows it (what recordTerms wrote comes back). */
export function recordFromCrate(graph: readonly Entity[]): ArchivalRecord {
  const byId = new Map(graph.map((entity) => [entity['@id'] as string, entity]));
  const root = byId.get('./') ?? {};
  const record: ArchivalRecord = { ...EMPTY_RECORD, people: [], notices: [] };
  const authorship = root.authorship;
  if (authorship === 'traditional' || authorship === 'unknown' || authorship === 'performer')
    record.authorship = authorship;
  const created = text(root.dateCreated);
  const dated = /^(\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2})?)/.exec(created);
  if (dated) record.recordingDate = dated[1]!;
  record.recordingTimeZone =
    text(root.recordingTimeZone) || (/(?:Z|[+-]\d{2}:\d{2})$/.exec(created.slice(10))?.[0] ?? '');
  const place = refs(root.locationCreated)
    .map((id) => byId.get(id))
    .find((entity) => entity?.['@id'] === PLACE_ID);
  if (place) {
    record.placeName = text(place.name);
    const geo = byId.get(refs(place.geo)[0] ?? '');
    if (geo) {
      record.latitude = typeof geo.latitude === 'number' ? String(geo.latitude) : text(geo.latitude);
      record.longitude = typeof geo.longitude === 'number' ? String(geo.longitude) : text(geo.longitude);
    }
  }
  for (const id of refs(root.contributor)) {
    const role = PERSON_ROLES.find(({ role }) => refs(root[role]).includes(id))?.role;
    const person = byId.get(id);
    if (person && role) record.people.push({ name: text(person.name), role });
  }
  record.instrument = text(root.musicalInstrument);
  record.tuning = text(root.instrumentTuning);
  record.language = text(root.inLanguage);
  record.community = text(root.community);
  record.consentStatement = text(root.conditionsOfAccess);
  const noticeUrls = refs(root.usageInfo);
  record.notices = LOCAL_CONTEXTS_NOTICES.filter((notice) => noticeUrls.includes(notice.url)).map(
    (notice) => notice.id,
  );
  record.notes = text(root.archivalNotes);
  return record;
}
