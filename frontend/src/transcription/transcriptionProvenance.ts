// How a transcription enters the archival package's crate: the tab file as derived from the take,
// made by a create action with the transcription model as its instrument. Pure: the package
// builder adds these entities beside the take's own.

export const TRANSCRIPTION_MODEL = {
  '@id': '#transcription-model',
  '@type': 'SoftwareApplication',
  name: 'basic-pitch note transcription model',
  version: '1.0.1',
  identifier: '@spotify/basic-pitch',
} as const;

export interface TranscriptionRecord {
  /** The take's file name inside the package. */
  takeFileName: string;
  /** The transcribed score's file name inside the package. */
  scoreFileName: string;
  /** When the transcription finished. */
  endTime: Date;
}

/** The crate entities that describe a transcription: the derived file, the action and the model. */
export function transcriptionEntities(record: TranscriptionRecord): Record<string, unknown>[] {
  return [
    {
      '@id': record.scoreFileName,
      '@type': 'File',
      name: `Tablature transcribed from ${record.takeFileName}`,
      encodingFormat: 'application/x-guitar-pro',
      'prov:wasDerivedFrom': { '@id': record.takeFileName },
    },
    {
      '@id': '#transcription',
      '@type': 'CreateAction',
      name: 'Transcribe take to tablature',
      endTime: record.endTime.toISOString(),
      instrument: { '@id': TRANSCRIPTION_MODEL['@id'] },
      object: { '@id': record.takeFileName },
      result: { '@id': record.scoreFileName },
    },
    { ...TRANSCRIPTION_MODEL },
  ];
}
