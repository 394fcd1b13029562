// Colours that people choose (role colours) shown as text: kept as chosen when they read well on
// the theme's surfaces, otherwise brightened (dark themes) or darkened (the light theme) just
// enough to reach the 4.5:1 contrast of normal text.
import type { CSSProperties } from 'react';

/** The lightest surface text sits on in the dark themes (a hovered raised panel), and the darkest in the light one. */
const SURFACE = { dark: [45, 49, 57], light: [226, 225, 222] } as const;
const MIN_CONTRAST = 4.5;

function luminance([r, g, b]: readonly number[]): number {
  const [lr, lg, lb] = [r, g, b].map((channel) => {
    const value = channel / 255;
    return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
}

export function contrastRatio(a: readonly number[], b: readonly number[]): number {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

function parseHex(hex: string): number[] | null {
  const match = /^#([0-9a-f]{6})$/i.exec(hex.trim());
  if (!match) return null;
  const value = parseInt(match[1], 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

const toHex = (rgb: number[]) => '#' + rgb.map((channel) => Math.round(channel).toString(16).padStart(2, '0')).join('');

/** The colour as given when it reads at 4.5:1 on the scheme's surfaces, else the nearest mix towards white or black that does. */
export function readableTextColor(hex: string, scheme: 'dark' | 'light'): string {
  const rgb = parseHex(hex);
  if (!rgb) return hex;
  const surface = SURFACE[scheme];
  if (contrastRatio(rgb, surface) >= MIN_CONTRAST) return hex;
  const target = scheme === 'dark' ? 255 : 0;
  for (let step = 1; step <= 20; step += 1) {
    const mixed = rgb.map((channel) => channel + ((target - channel) * step) / 20);
    if (contrastRatio(mixed, surface) >= MIN_CONTRAST) return toHex(mixed);
  }
  return toHex([target, target, target]);
}

/**
 * The inline style of a text in a chosen colour: its readable forms for dark and light grounds,
 * which the theme's style sheet picks from (`--role-text`).
 */
export function roleTextStyle(hex: string): CSSProperties {
  return {
    '--role-on-dark': readableTextColor(hex, 'dark'),
    '--role-on-light': readableTextColor(hex, 'light'),
    color: 'var(--role-text, var(--role-on-dark))',
  } as CSSProperties;
}
