import { readFileSync } from 'node:fs';

// The maker's web host lives in one file at the repository's root, which the native build reads too,
// so the page and the shell always name the same site.
const host = readFileSync(new URL('../maker-web-host.txt', import.meta.url), 'utf8').trim();

/** The origin the page's links to the maker's web site start with. */
export const makerWebOrigin = `https://${host}`;
