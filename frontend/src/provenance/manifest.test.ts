import { describe, expect, it, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { buildManifest, manifestBlob, serialiseManifest, type ManifestInput } from './manifest';
import { LICENCE_CHOICES } from './licences';
import { ERA_SYMBOLS, eraOptionText } from './eraSymbols';
import { emptyStatement, exportedAt, fullStatement } from './formFixtures';
import { manifestText } from '../../tests/fixtures/manifestText.mjs';

const emptyForm: ManifestInput = { ...emptyStatement, take: null, gpFileName: null, midiFileName: null };

const fullForm: ManifestInput = {
  ...fullStatement,
  take: { name: '-chakrulo-.webm', sha256: 'ab'.repeat(32) },
  gpFileName: 'chakrulo.gp',
  midiFileName: 'chakrulo.mid',
};

describe('manifest text', () => {
  it('writes a full form member by member, trimmed, in the archive order', () => {
    expect(serialiseManifest(buildManifest(fullForm))).toBe(
      manifestText(`      "name": "Chakrulo — ჩაკრულო",
      "description": "Studio take, scores and provenance of the work “Chakrulo — ჩაკრულო”.",
      "datePublished": "2026-03-07T09:05:03.042Z",
      "license": "https://creativecommons.org/licenses/by-sa/4.0/",
      "legalDeclarationUrl": "https://cantora.app/en/legal",
      "culturalOrigin": "Georgian polyphonic tradition",
      "performanceContext": "Solo acoustic session",
      "recordingLocation": "Tbilisi / Studio 3",
      "symbolicContext": "waveform-seal",
      "walletAddress": "UQBvW8Z5huBkMJYdnfAEM5JqTNkuWX3diqYENkWsIL0XggGG",
      "authorshipConfirmed": true,
      "zeroTimberAccepted": true,
      "hasPart": [
        {
          "@id": "-chakrulo-.webm",
          "@type": "File",
          "sha256": "${'ab'.repeat(32)}"
        },
        {
          "@id": "chakrulo.gp",
          "@type": "File"
        },
        {
          "@id": "chakrulo.mid",
          "@type": "File"
        }
      ]`),
    );
  });

  it('writes an empty form with the fallback name, null facts and no parts', () => {
    expect(serialiseManifest(buildManifest({ ...emptyForm, workTitle: '   ' }))).toBe(
      manifestText(`      "name": "Cantora Studio Session",
      "description": "Studio take, scores and provenance of the work “Cantora Studio Session”.",
      "datePublished": "2026-03-07T09:05:03.042Z",
      "license": "https://creativecommons.org/licenses/by/4.0/",
      "legalDeclarationUrl": "https://cantora.app/en/legal",
      "culturalOrigin": null,
      "performanceContext": null,
      "recordingLocation": null,
      "symbolicContext": "cantora-emblem",
      "walletAddress": null,
      "authorshipConfirmed": true,
      "zeroTimberAccepted": true,
      "hasPart": []`),
    );
  });

  it.each<[string, Partial<ManifestInput>, object[]]>([
    [
      'take alone',
      { take: { name: 'session.webm', sha256: 'cd'.repeat(32) } },
      [{ '@id': 'session.webm', '@type': 'File', sha256: 'cd'.repeat(32) }],
    ],
    [
      'take still without a digest',
      { take: { name: 'session.webm', sha256: null } },
      [{ '@id': 'session.webm', '@type': 'File', sha256: null }],
    ],
    [
      'scores alone',
      { gpFileName: 'a.gp', midiFileName: 'a.mid' },
      [
        { '@id': 'a.gp', '@type': 'File' },
        { '@id': 'a.mid', '@type': 'File' },
      ],
    ],
    [
      'take and MIDI only',
      { take: { name: 't.webm', sha256: null }, midiFileName: 'a.mid' },
      [
        { '@id': 't.webm', '@type': 'File', sha256: null },
        { '@id': 'a.mid', '@type': 'File' },
      ],
    ],
  ])('hasPart for %s', (_name, parts, expected) => {
    const text = serialiseManifest(buildManifest({ ...emptyForm, ...parts }));
    const graph = (JSON.parse(text) as { '@graph': Array<Record<string, unknown>> })['@graph'];
    expect(graph[1]!.hasPart).toEqual(expected);
  });

  it('gives the archival licence the legal declaration address', () => {
    const archival = LICENCE_CHOICES.find((c) => c.label === 'All Rights Reserved (Archival License)');
    const root = buildManifest({ ...emptyForm, license: archival!.value })['@graph'][1];
    expect(root.license).toBe(root.legalDeclarationUrl);
    expect(root.legalDeclarationUrl).toBe('https://cantora.app/en/legal');
  });

  it('differs between two exports only in the publication date', () => {
    const a = buildManifest(fullForm);
    const b = buildManifest({ ...fullForm, exportedAt: new Date(exportedAt.getTime() + 1500) });
    expect(b['@graph'][1].datePublished).toBe('2026-03-07T09:05:04.542Z');
    b['@graph'][1].datePublished = a['@graph'][1].datePublished;
    expect(serialiseManifest(b)).toBe(serialiseManifest(a));
  });

  it('is offered as UTF-8 JSON-LD', async () => {
    const blob = manifestBlob(buildManifest(fullForm));
    expect(blob.type).toBe('application/ld+json');
    const bytes = new Uint8Array(await blob.arrayBuffer());
    expect(new TextDecoder('utf-8', { fatal: true }).decode(bytes)).toBe(
      serialiseManifest(buildManifest(fullForm)),
    );
    expect(bytes.at(-1)).toBe('}'.charCodeAt(0));
  });
});

describe('RO-Crate validator', () => {
  it('finds no error or warning in a full or an empty manifest', async () => {
    // The validator fetches the context by its address; hand it the copy shipped with the package.
    const require = createRequire(import.meta.url);
    const contextPath = require.resolve('ro-crate/lib/context.json');
    const context = readFileSync(contextPath, 'utf8');
    const fetchContext = vi.fn(async (url: string) => {
      expect(url).toBe('https://w3id.org/ro/crate/1.2/context');
      return new Response(context, { status: 200 });
    });
    vi.stubGlobal('fetch', fetchContext);
    try {
      const { validate } = require('ro-crate/lib/validator') as {
        validate: (crate: string) => Promise<{ id: string; status: string; message: string }[]>;
      };
      for (const form of [fullForm, emptyForm]) {
        const results = await validate(serialiseManifest(buildManifest(form)));
        expect(results.filter((r) => r.status !== 'success')).toEqual([]);
        expect(results.map((r) => r.id)).toEqual(
          expect.arrayContaining(['contextName', 'descriptionRequired', 'licenseRequired']),
        );
      }
      expect(fetchContext).toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('era symbol catalogue', () => {
  it('lists six entries whose option texts read glyph, title and era', () => {
    expect(ERA_SYMBOLS.map((s) => [s.slug, eraOptionText(s)])).toEqual([
      ['cantora-emblem', '◈ Cantora Emblem (Root Emblem · All Eras)'],
      ['neume-monogram', '𝄢 Neume & Modal Chant Sign (Pre-Modern · Before 1750)'],
      ['rosette-lute', '✺ Carved Soundhole Rosette (Pre-Modern · Renaissance & Baroque)'],
      ['colonnade-lyre', '𝄞 Classical Lyre & Harmonic Proportion (Classical · 1750–1820)'],
      ['wandering-harp', '♯ Folk Motif & National Lyre (Romantic · 1820–1910)'],
      ['waveform-seal', '∿ Acoustic Waveform & Provenance Seal (Modern · 1910–Present)'],
    ]);
    for (const s of ERA_SYMBOLS) {
      expect(s.id).toBe(s.slug);
      expect([...s.glyph]).toHaveLength(1);
    }
  });
});
