// The RO-Crate 1.2 metadata file that describes a take, its scores and their provenance.
// Member order is part of the format the archive expects, so objects are built in that order and
// serialised with JSON.stringify, which keeps insertion order.

import { LEGAL_DECLARATION_URL } from '../config/webHost';

export const MANIFEST_FILE_NAME = 'ro-crate-metadata.json';
const MANIFEST_MEDIA_TYPE = 'application/ld+json';
const FALLBACK_WORK_NAME = 'Cantora Studio Session';

export interface ManifestInput {
  workTitle: string;
  culturalOrigin: string;
  performanceContext: string;
  recordingLocation: string;
  walletAddress: string;
  eraSymbolSlug: string;
  license: string;
  /** The browser take file and that file's own digest (null while it has none). */
  take: { name: string; sha256: string | null } | null;
  gpFileName: string | null;
  midiFileName: string | null;
  exportedAt: Date;
}

export interface ManifestPart {
  '@id': string;
  '@type': 'File';
  sha256?: string | null;
}

export interface RootDataEntity {
  '@id': './';
  '@type': 'Dataset';
  name: string;
  description: string;
  datePublished: string;
  license: string;
  legalDeclarationUrl: string;
  culturalOrigin: string | null;
  performanceContext: string | null;
  recordingLocation: string | null;
  symbolicContext: string;
  walletAddress: string | null;
  authorshipConfirmed: true;
  zeroTimberAccepted: true;
  hasPart: ManifestPart[];
}

export interface Manifest {
  '@context': string;
  '@graph': [
    {
      '@type': 'CreativeWork';
      '@id': typeof MANIFEST_FILE_NAME;
      conformsTo: { '@id': string };
      about: { '@id': './' };
    },
    RootDataEntity,
  ];
}

/** A stated fact trimmed, or null when nothing is left. */
export function factOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** The work's name: the title trimmed, or the fallback name when that is empty. */
export function workName(workTitle: string): string {
  return workTitle.trim() || FALLBACK_WORK_NAME;
}

/** The dataset's description, naming the work. */
export function workDescription(name: string): string {
  return `Studio take, scores and provenance of the work \u201C${name}\u201D.`;
}

export function buildManifest(input: ManifestInput): Manifest {
  const name = workName(input.workTitle);
  const hasPart: ManifestPart[] = [];
  if (input.take) {
    hasPart.push({ '@id': input.take.name, '@type': 'File', sha256: input.take.sha256 });
  }
  for (const fileName of [input.gpFileName, input.midiFileName]) {
    if (fileName !== null) hasPart.push({ '@id': fileName, '@type': 'File' });
  }
  return {
    '@context': 'https://w3id.org/ro/crate/1.2/context',
    '@graph': [
      {
        '@type': 'CreativeWork',
        '@id': MANIFEST_FILE_NAME,
        conformsTo: { '@id': 'https://w3id.org/ro/crate/1.2' },
        about: { '@id': './' },
      },
      {
        '@id': './',
        '@type': 'Dataset',
        name,
        description: workDescription(name),
        datePublished: input.exportedAt.toISOString(),
        license: input.license,
        legalDeclarationUrl: LEGAL_DECLARATION_URL,
        culturalOrigin: factOrNull(input.culturalOrigin),
        performanceContext: factOrNull(input.performanceContext),
        recordingLocation: factOrNull(input.recordingLocation),
        symbolicContext: input.eraSymbolSlug,
        walletAddress: factOrNull(input.walletAddress),
        authorshipConfirmed: true,
        zeroTimberAccepted: true,
        hasPart,
      },
    ],
  };
}

/** Pretty JSON, two-space indentation, no final newline. */
export function serialiseManifest(manifest: Manifest): string {
  return JSON.stringify(manifest, null, 2);
}

/** The manifest as the file offered for download (UTF-8 JSON-LD). */
export function manifestBlob(manifest: Manifest): Blob {
  return new Blob([serialiseManifest(manifest)], { type: MANIFEST_MEDIA_TYPE });
}
