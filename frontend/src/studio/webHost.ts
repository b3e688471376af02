// Addresses on the maker's web site. The host is a build-time value (see vite.config.ts).

export const WEB_HOST: string = __CANTORA_WEB_HOST__.replace(/\/+$/, '');

/** The artist cabinet page, linked from the page header. */
export const ARTIST_CABINET_URL = `${WEB_HOST}/artist`;

/** The legal declaration page: the archival licence value, the manifest's legalDeclarationUrl and the
 * confirmation link. */
export const LEGAL_DECLARATION_URL = `${WEB_HOST}/en/legal`;

/** An address written without its scheme, as people read it ("host/path"). */
export function withoutScheme(url: string): string {
  return url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}

/** The maker's web domain, e.g. "cantora.app". */
export const WEB_DOMAIN = withoutScheme(WEB_HOST).split('/')[0] ?? '';
