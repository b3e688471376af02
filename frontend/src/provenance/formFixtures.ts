import type { ArchiveCrateInput } from './archiveCrate';

/** What both exports take from the provenance form, and when they were made (tests only). */
type StatedFields = Omit<ArchiveCrateInput, 'performer' | 'files' | 'transcription'>;

export const exportedAt = new Date(Date.UTC(2026, 2, 7, 9, 5, 3, 42));

/** A form left empty, with the default symbol and licence. */
export const emptyStatement: StatedFields = {
  workTitle: '',
  culturalOrigin: '',
  performanceContext: '',
  recordingLocation: '',
  walletAddress: '',
  eraSymbolSlug: 'cantora-emblem',
  license: 'https://creativecommons.org/licenses/by/4.0/',
  exportedAt,
};

/** Every field filled, with the stray spaces, tabs and line ends a user leaves. */
export const fullStatement: StatedFields = {
  workTitle: '  Chakrulo — ჩაკრულო ',
  culturalOrigin: ' Georgian polyphonic tradition ',
  performanceContext: 'Solo acoustic session',
  recordingLocation: '\tTbilisi / Studio 3\n',
  walletAddress: ' UQBvW8Z5huBkMJYdnfAEM5JqTNkuWX3diqYENkWsIL0XggGG ',
  eraSymbolSlug: 'waveform-seal',
  license: 'https://creativecommons.org/licenses/by-sa/4.0/',
  exportedAt,
};
