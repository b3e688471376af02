import { describe, expect, it } from 'vitest';
import { popoverPlacement, stringFromY } from './hitTest';

describe('stringFromY', () => {
  // A bar drawn at y = 100, 200 px tall. With standard notation the tablature starts at
  // 100 + 0.52 * 200 = 204 and spans 0.45 * 200 = 90 px.
  const bar = { y: 100, h: 200 };
  it.each([
    ['tab only: top edge', 100, true, 0],
    ['tab only: bottom edge', 300, true, 5],
    ['tab only: below the bar', 340, true, 5],
    ['tab only: 8 px above the top edge', 92, true, 0],
    ['tab only: 9 px above the top edge keeps the string', 91, true, 3],
    ['tab only: middle rounds the half upward (2.5 -> 3)', 200, true, 3],
    ['tab only: just under a half rounds down', 100 + 0.49 * 40, true, 0],
    ['score + tab: top of the tablature', 204, false, 0],
    ['score + tab: bottom of the tablature', 294, false, 5],
    ['score + tab: inside the standard staff keeps the string', 150, false, 3],
    ['score + tab: 8 px above the tablature', 196, false, 0],
  ])('%s', (_name, y, tabOnly, expected) => {
    expect(stringFromY(y, bar, tabOnly, 6, 3)).toBe(expected);
  });

  it('keeps the current string when the bar has no usable bounds', () => {
    expect(stringFromY(150, undefined, true, 6, 2)).toBe(2);
    expect(stringFromY(150, { y: 100, h: 0 }, true, 6, 2)).toBe(2);
  });

  it('spreads the strings evenly on a seven-string staff', () => {
    const ys = [0, 1, 2, 3, 4, 5, 6].map((i) => stringFromY(100 + (i * 200) / 6, bar, true, 7, 0));
    expect(ys).toEqual([0, 1, 2, 3, 4, 5, 6]);
  });
});

describe('popoverPlacement', () => {
  it.each([
    ['left edge', 5, 40, 900, { x: 12, y: 54 }],
    ['right edge', 850, 40, 900, { x: 620, y: 54 }],
    ['inside', 300, 100, 900, { x: 300, y: 114 }],
    ['narrow container', 150, 40, 291, { x: 12, y: 54 }],
    ['top edge', 300, 0, 900, { x: 300, y: 14 }],
  ])('%s', (_name, x, y, width, expected) => {
    expect(popoverPlacement(x, y, width)).toEqual(expected);
  });
});
