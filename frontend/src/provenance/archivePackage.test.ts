import { afterEach, describe, expect, it, vi } from 'vitest';
import { exportNativePackage, PACKAGE_PIECE_BYTES } from './archivePackage';

const PIECE = 1000;
import { INITIAL_PROVENANCE } from './provenanceFields';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('a browser take larger than one bridge call', () => {
  it('is sent ahead in bounded pieces and named by its upload in the export call', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const invoke = vi.fn((command: string, args: Record<string, unknown>) => {
      calls.push([command, args]);
      if (command === 'stage_package_file') return Promise.resolve({ upload: 'upload-7' });
      return Promise.resolve({ folder: '/home/p/Downloads/chakrulo-archive' });
    });
    vi.stubGlobal('window', { __cantoraBridge: { invoke } });
    const bytes = new Uint8Array(2 * PIECE + 10).map((_, i) => i % 251);
    const take = new File([bytes], 'chakrulo.webm', { type: 'audio/webm' });
    const score = new File(['GP'], 'chakrulo.gp', { type: 'application/octet-stream' });
    const fields = { ...INITIAL_PROVENANCE, workTitle: 'Chakrulo' };

    const folder = await exportNativePackage(
      {
        fields,
        files: [take, score, null],
        nativeTakeIds: [],
        exportedAt: new Date(0),
      },
      PIECE,
    );

    expect(folder).toBe('/home/p/Downloads/chakrulo-archive');
    const stages = calls.filter(([command]) => command === 'stage_package_file').map(([, args]) => args);
    expect(stages.map((args) => args.upload)).toEqual([null, 'upload-7', 'upload-7']);
    const sent = Buffer.concat(stages.map((args) => Buffer.from(args.base64 as string, 'base64')));
    expect(sent.equals(Buffer.from(bytes))).toBe(true);
    for (const args of stages)
      expect(Buffer.from(args.base64 as string, 'base64').length).toBeLessThanOrEqual(PIECE);
    // The real pieces, as base64 inside a call, stay well within the bridge's 8 MiB.
    expect((Math.ceil(PACKAGE_PIECE_BYTES / 3) * 4) / (8 * 1024 * 1024)).toBeLessThan(0.7);
    const [command, args] = calls.at(-1)!;
    expect(command).toBe('export_archive_package');
    expect(args.files).toEqual([
      { name: 'chakrulo.webm', upload: 'upload-7' },
      { name: 'chakrulo.gp', base64: Buffer.from('GP').toString('base64') },
    ]);
  });
});
