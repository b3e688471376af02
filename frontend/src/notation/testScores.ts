// alphaTex scores shared by the editor's tests.

// Bars 2–4 repeat; bar 4 is the first ending, bar 5 the second. Each bar is one whole note on the
// high e string, fret = bar number, so the MIDI keys tell the played order.
export const REPEATS_TEX = [
  '\\ts 4 4',
  '.',
  '1.1.1 |',
  '\\ro 2.1.1 |',
  '3.1.1 |',
  '\\ae (1) \\rc 2 4.1.1 |',
  '\\ae (2) 5.1.1 |',
  '6.1.1 |',
].join('\n');
