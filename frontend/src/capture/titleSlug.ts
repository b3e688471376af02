/**
 * Turns a title into a file-name stem: lower-cased, then every run of characters outside a–z, 0–9,
 * "-" and "_" becomes one "-". The title is not trimmed, so spaces at either end become "-" too.
 */
export function titleSlug(title: string): string {
  return title.toLowerCase().replace(/[^a-z0-9_-]+/g, '-');
}

/** File name of a browser take recorded while the work had this title. */
export function browserTakeFileName(workTitle: string): string {
  return `${titleSlug(workTitle) || 'session'}.webm`;
}
