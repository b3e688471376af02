import { WEB_DOMAIN } from '../config/webHost';

export type EraKey = 'root' | 'pre-modern' | 'classical' | 'romantic' | 'modern';

export interface EraSymbol {
  id: string;
  slug: string;
  era: EraKey;
  eraLabel: string;
  title: string;
  glyph: string;
  culturalOrigin: string;
  symbolicContext: string;
  narrativeSummary: string;
  editorialStatus: 'curatorial-draft';
  relatedTags: string[];
  placeKeywords: string[];
  cardSlugHint: string;
}

export const ERA_SYMBOLS: readonly EraSymbol[] = [
  {
    id: 'cantora-emblem',
    slug: 'cantora-emblem',
    era: 'root',
    eraLabel: 'Root Emblem · All Eras',
    title: 'Cantora Emblem',
    glyph: '\u25C8',
    culturalOrigin: `Cross-cultural living heritage index (${WEB_DOMAIN})`,
    symbolicContext:
      'Root node connecting acoustic traditions, modal scores, monuments, and archival provenance across historical eras.',
    narrativeSummary:
      'The opening emblem of Cantora branches into historical eras and world traditions\u2014linking physical sites, notation, and sound recordings without flattening regional provenance.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['polyphony', 'sacred chant', 'wav lossless'],
    placeKeywords: ['Cathedral', 'Monastery', 'Theatre'],
    cardSlugHint: 'hildegard-von-bingen',
  },
  {
    id: 'neume-monogram',
    slug: 'neume-monogram',
    era: 'pre-modern',
    eraLabel: 'Pre-Modern · Before 1750',
    title: 'Neume & Modal Chant Sign',
    glyph: '\u{1D122}',
    culturalOrigin: 'Liturgical and oral chant traditions (Mediterranean, Caucasus, South Asia)',
    symbolicContext:
      'Early pitch-contour notation and mnemonic vocal signs used in sacred and monastic architecture.',
    narrativeSummary:
      'Before staff lines became standardized, neumatic contours and Vedic/Byzantine/Georgian oral cues encoded melodic gesture directly onto parchment and temple acoustics.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['sacred chant', 'georgian polyphony', 'vedic chant'],
    placeKeywords: ['Gelati', 'Mtskheta', 'Athos', 'Ravenna'],
    cardSlugHint: 'hildegard-von-bingen',
  },
  {
    id: 'rosette-lute',
    slug: 'rosette-lute',
    era: 'pre-modern',
    eraLabel: 'Pre-Modern · Renaissance & Baroque',
    title: 'Carved Soundhole Rosette',
    glyph: '\u273A',
    culturalOrigin: 'Mediterranean & European lute, vihuela, and harpsichord workshops',
    symbolicContext:
      'Geometric soundhole lattice symbolizing cosmic harmony, proportional ratios, and Guild craft.',
    narrativeSummary:
      'Carved into wooden soundboards of lutes and early guitars, the rosette bridges sacred geometry, Renaissance instrument making, and early tablature.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['ornamentation', 'flamenco', 'traditional music'],
    placeKeywords: ['Venice', 'Florence'],
    cardSlugHint: 'john-dowland',
  },
  {
    id: 'colonnade-lyre',
    slug: 'colonnade-lyre',
    era: 'classical',
    eraLabel: 'Classical · 1750\u20131820',
    title: 'Classical Lyre & Harmonic Proportion',
    glyph: '\u{1D11E}',
    culturalOrigin: 'European Classical halls and Enlightenment civic academies',
    symbolicContext: 'Civic emblem of balanced form, sonata symmetry, and public concert architecture.',
    narrativeSummary:
      'The lyre motif migrated from ancient amphitheatres onto Classical concert halls, symbolizing proportion, tonal architecture, and public patronage.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['polyphony', 'sacred song', 'world music'],
    placeKeywords: ['Vienna', 'Salzburg', 'Naples'],
    cardSlugHint: 'joseph-haydn',
  },
  {
    id: 'wandering-harp',
    slug: 'wandering-harp',
    era: 'romantic',
    eraLabel: 'Romantic · 1820\u20131910',
    title: 'Folk Motif & National Lyre',
    glyph: '\u266F',
    culturalOrigin: 'Regional folk collections and Romantic conservatory movements',
    symbolicContext: 'Emblem of oral balladry, vernacular scales, and early ethnographic preservation.',
    narrativeSummary:
      'In the Romantic era, composers and early field collectors turned toward rural ballads, modal dances, and regional languages as living cultural memory.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['folk vocal', 'bulgarian vocal', 'oral recording'],
    placeKeywords: ['Rila Monastery', 'Prague', 'Budapest'],
    cardSlugHint: 'bela-bartok',
  },
  {
    id: 'waveform-seal',
    slug: 'waveform-seal',
    era: 'modern',
    eraLabel: 'Modern · 1910\u2013Present',
    title: 'Acoustic Waveform & Provenance Seal',
    glyph: '\u223F',
    culturalOrigin: 'Field recording archives, acoustic ecology & cryptographic provenance',
    symbolicContext:
      'Modern archival emblem uniting raw acoustic capture, SHA-256 integrity, and Zero-Timber ethics.',
    narrativeSummary:
      'From wax cylinders and magnetic tape to lossless digital stems with cryptographic hashes, modern sound preservation treats every recording as verifiable cultural testimony.',
    editorialStatus: 'curatorial-draft',
    relatedTags: ['field recording', 'wav lossless', 'polyphonic vocal music'],
    placeKeywords: ['Theatre', 'Sanctuary', 'Reserve'],
    cardSlugHint: 'hildegard-von-bingen',
  },
];

/** The option text of an entry: glyph, title and era label in parentheses. */
export function eraOptionText(symbol: EraSymbol): string {
  return `${symbol.glyph} ${symbol.title} (${symbol.eraLabel})`;
}
