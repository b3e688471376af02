import { LEGAL_DECLARATION_URL } from '../config/webHost';

export interface LicenceChoice {
  label: string;
  value: string;
}

export const LICENCE_CHOICES: readonly LicenceChoice[] = [
  { label: 'CC BY 4.0', value: 'https://creativecommons.org/licenses/by/4.0/' },
  { label: 'CC BY-SA 4.0', value: 'https://creativecommons.org/licenses/by-sa/4.0/' },
  { label: 'CC0 1.0 (Public Domain)', value: 'https://creativecommons.org/publicdomain/zero/1.0/' },
  // The archival licence is the maker's own legal declaration.
  { label: 'All Rights Reserved (Archival License)', value: LEGAL_DECLARATION_URL },
];

export const DEFAULT_LICENCE = 'https://creativecommons.org/licenses/by/4.0/';
