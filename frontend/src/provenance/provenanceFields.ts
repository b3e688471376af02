import { withoutScheme, LEGAL_DECLARATION_URL } from '../config/webHost';
import { ERA_SYMBOLS } from './eraSymbols';
import { DEFAULT_LICENCE } from './licences';
import { EMPTY_RECORD, type ArchivalRecord } from './recordTerms';

/** What the performer states in the provenance form. */
export interface ProvenanceFields {
  workTitle: string;
  /** Who performs the take; the archive package's author and source organisation. */
  performer: string;
  walletAddress: string;
  culturalOrigin: string;
  performanceContext: string;
  recordingLocation: string;
  license: string;
  eraSymbolSlug: string;
  authorshipConfirmed: boolean;
  zeroTimberAccepted: boolean;
  /** The archival record of a traditional piece: all optional. */
  record: ArchivalRecord;
}

export const INITIAL_PROVENANCE: ProvenanceFields = {
  workTitle: 'Untitled Heritage Session',
  performer: '',
  walletAddress: '',
  culturalOrigin: '',
  performanceContext: '',
  recordingLocation: '',
  license: DEFAULT_LICENCE,
  eraSymbolSlug: ERA_SYMBOLS[0]!.slug,
  authorshipConfirmed: false,
  zeroTimberAccepted: false,
  record: EMPTY_RECORD,
};

export const CONFIRMATIONS_MISSING_MESSAGE = `Please confirm authorship and accept the Zero-Timber & Legal Declaration (${withoutScheme(
  LEGAL_DECLARATION_URL,
)}) first.`;

export const MANIFEST_EXPORTED_MESSAGE = 'Exported RO-Crate 1.2 archival provenance manifest.';
