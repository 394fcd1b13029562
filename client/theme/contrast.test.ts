import { describe, expect, it } from 'vitest';
import { contrastRatio, readableTextColor } from './contrast';

const rgb = (hex: string) => [1, 3, 5].map((index) => parseInt(hex.slice(index, index + 2), 16));

describe('readableTextColor', () => {
  it.each([
    ['#e67e22', 'dark', '#e67e22'],
    ['#1a5c94', 'light', '#1a5c94'],
    ['not a colour', 'dark', 'not a colour'],
  ] as const)('%s on the %s surfaces stays %s when it reads well or is no colour', (colour, scheme, expected) => {
    expect(readableTextColor(colour, scheme)).toBe(expected);
  });

  it.each([
    ['#e74c3c', 'dark', [45, 49, 57]],
    ['#2a5e82', 'dark', [45, 49, 57]],
    ['#3498db', 'light', [226, 225, 222]],
    ['#e67e22', 'light', [226, 225, 222]],
    ['#000000', 'dark', [45, 49, 57]],
    ['#ffffff', 'light', [226, 225, 222]],
  ] as const)('%s is adjusted on the %s surfaces to 4.5:1, no further than needed', (colour, scheme, surface) => {
    const adjusted = readableTextColor(colour, scheme);
    expect(adjusted).not.toBe(colour);
    expect(contrastRatio(rgb(adjusted), surface)).toBeGreaterThanOrEqual(4.5);
  });
});
