// What the package would lack or get wrong, shown before it is exported: errors stop the export,
// warnings only say what an archive will miss.
import type { ProvenanceFields } from './provenanceFields';
import { recordProblems } from './recordTerms';

export interface PackageReport {
  errors: string[];
  warnings: string[];
}

export const NO_RECORDING_DATE = 'No recording date: the package will not say when the take was made.';
export const NO_CONSENT = 'No consent statement: the package will not say on what conditions it may be used.';

export function packageReport(fields: ProvenanceFields): PackageReport {
  const { record } = fields;
  const errors = Object.values(recordProblems(record));
  const warnings: string[] = [];
  if (!record.recordingDate.trim()) warnings.push(NO_RECORDING_DATE);
  if (!record.consentStatement.trim()) warnings.push(NO_CONSENT);
  return { errors, warnings };
}
