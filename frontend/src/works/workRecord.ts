// The work's own record: the archive crate of its form and score, with every take of the work as a
// File entity carrying its fingerprint, date, duration, rate and channels. The shell keeps the same
// take entities in the record it writes; the preview stores this one as it is.
import { WEB_HOST } from '../config/webHost';
import { buildArchiveCrate, type ArchiveCrate, type CrateFile, type ProvenanceFields } from '../provenance';
import { takeRecordings, type WorkTake } from './workModel';

/** The score's file name in a work. */
export const WORK_SCORE_FILE = 'score.gp';

const TAKE_TERMS = ['sampleRate', 'channels'] as const;

/** "PT75.6S" */
export const isoDuration = (seconds: number) => `PT${Number(seconds.toFixed(3))}S`;

function takeEntity(take: WorkTake): Record<string, unknown> {
  const entity: Record<string, unknown> = {
    '@id': take.fileName,
    '@type': 'File',
    name: take.fileName,
    encodingFormat: take.mediaType?.split(';')[0] ?? 'audio/wav',
    contentSize: String(take.bytes),
    sha256: take.sha256,
    dateCreated: take.recordedAt,
    duration: isoDuration(take.seconds),
  };
  if (take.sampleRate !== null) entity.sampleRate = take.sampleRate;
  if (take.channels !== null) entity.channels = take.channels;
  return entity;
}

/**
 * The record of a work as it stands. The form's two confirmations are stated as the performer left
 * them (a package states them only once both are given).
 */
export function buildWorkRecord(
  fields: ProvenanceFields,
  score: CrateFile | null,
  takes: readonly WorkTake[],
  at: Date,
): ArchiveCrate {
  const crate = buildArchiveCrate({
    ...fields,
    files: score ? [score] : [],
    exportedAt: at,
    recordings: takeRecordings(takes),
  });
  const [, context] = crate['@context'];
  for (const term of TAKE_TERMS) context[term] = `${WEB_HOST}/terms#${term}`;
  const root = crate['@graph'].find((entity) => entity['@id'] === './')!;
  root.authorshipConfirmed = fields.authorshipConfirmed;
  root.zeroTimberAccepted = fields.zeroTimberAccepted;
  root.hasPart = [...takes.map((take) => ({ '@id': take.fileName })), ...(root.hasPart as unknown[])];
  crate['@graph'].push(...takes.map(takeEntity));
  return crate;
}
