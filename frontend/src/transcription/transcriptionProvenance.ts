// How a transcription enters the archival package's crate: the tab file as derived from the take,
// made by a create action with the transcription model as its instrument. Pure: the crate builder
// adds the derivation to the tab file's own entity and these entities beside the take's.

const TRANSCRIPTION_MODEL = {
  '@id': '#transcription-model',
  '@type': 'SoftwareApplication',
  name: 'basic-pitch note transcription model',
  version: '1.0.1',
  identifier: '@spotify/basic-pitch',
} as const;

/** The prefix of the derivation term, defined in the crate's added context when a transcription is in it. */
export const PROV_PREFIX = 'prov';
export const PROV_IRI = 'http://www.w3.org/ns/prov#';

export interface TranscriptionRecord {
  /** The take's file name inside the package (the take entity's @id). */
  takeFileName: string;
  /** The transcribed score's Guitar Pro file name inside the package. */
  scoreFileName: string;
  /** Further files made from the transcribed score (its MIDI file), results of the same action. */
  otherResultFileNames: readonly string[];
  /** When the transcription finished. */
  endTime: Date;
}

/** Which take a shown score was transcribed from and when; the take is named as in the package. */
export interface TakeTranscription {
  takeFileName: string;
  /** The shell's identifier of a native take; null for the browser take. */
  takeId: string | null;
  endTime: Date;
}

/** The statement the tab file's entity gains: the take it was derived from. */
export function derivation(record: TranscriptionRecord): Record<string, unknown> {
  return { [`${PROV_PREFIX}:wasDerivedFrom`]: { '@id': record.takeFileName } };
}

/** The crate entities that describe how the transcription was made: the action and the model. */
export function transcriptionEntities(record: TranscriptionRecord): Record<string, unknown>[] {
  const results = [record.scoreFileName, ...record.otherResultFileNames];
  return [
    {
      '@id': '#transcription',
      '@type': 'CreateAction',
      name: 'Transcribe take to tablature',
      endTime: record.endTime.toISOString(),
      instrument: { '@id': TRANSCRIPTION_MODEL['@id'] },
      object: { '@id': record.takeFileName },
      result: results.map((name) => ({ '@id': name })),
    },
    { ...TRANSCRIPTION_MODEL },
  ];
}
