// The era symbols the provenance form offers, in the order it lists them.

export interface EraSymbol {
  id: string;
  slug: string;
  eraLabel: string;
  title: string;
  glyph: string;
}

export const ERA_SYMBOLS: readonly EraSymbol[] = [
  {
    id: 'cantora-emblem',
    slug: 'cantora-emblem',
    eraLabel: 'Root Emblem · All Eras',
    title: 'Cantora Emblem',
    glyph: '\u25C8',
  },
  {
    id: 'neume-monogram',
    slug: 'neume-monogram',
    eraLabel: 'Pre-Modern · Before 1750',
    title: 'Neume & Modal Chant Sign',
    glyph: '\u{1D122}',
  },
  {
    id: 'rosette-lute',
    slug: 'rosette-lute',
    eraLabel: 'Pre-Modern · Renaissance & Baroque',
    title: 'Carved Soundhole Rosette',
    glyph: '\u273A',
  },
  {
    id: 'colonnade-lyre',
    slug: 'colonnade-lyre',
    eraLabel: 'Classical · 1750\u20131820',
    title: 'Classical Lyre & Harmonic Proportion',
    glyph: '\u{1D11E}',
  },
  {
    id: 'wandering-harp',
    slug: 'wandering-harp',
    eraLabel: 'Romantic · 1820\u20131910',
    title: 'Folk Motif & National Lyre',
    glyph: '\u266F',
  },
  {
    id: 'waveform-seal',
    slug: 'waveform-seal',
    eraLabel: 'Modern · 1910\u2013Present',
    title: 'Acoustic Waveform & Provenance Seal',
    glyph: '\u223F',
  },
];

/** The option text of an entry: glyph, title and era label in parentheses. */
export function eraOptionText(symbol: EraSymbol): string {
  return `${symbol.glyph} ${symbol.title} (${symbol.eraLabel})`;
}
