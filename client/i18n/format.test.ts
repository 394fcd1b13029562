import { describe, expect, it } from 'vitest';
import {
  compareText,
  formatByteSize,
  formatDate,
  formatDateTime,
  formatNumber,
  formatPercent,
  formatRelativeTime,
  formatterCacheSizes,
  formatTime,
  toLocaleLowerCase,
  toLocaleUpperCase,
} from './format';

const march5 = new Date(2026, 2, 5, 14, 7);

describe('dates, times and numbers', () => {
  it.each([
    ['en', 'March 05, 2026', '02:07 PM', 'Mar 5, 2026, 2:07 PM', '1,234,567.5'],
    ['tr', '05 Mart 2026', '14:07', '5 Mar 2026 14:07', '1.234.567,5'],
  ] as const)('formats in %s', (language, date, time, dateTime, number) => {
    expect(formatDate(march5, undefined, language)).toBe(date);
    expect(formatTime(march5, undefined, language)).toBe(time);
    expect(formatDateTime(march5, undefined, language).replace(/\u202f/g, ' ')).toBe(dateTime);
    expect(formatNumber(1234567.5, undefined, language)).toBe(number);
  });

  it.each([
    ['en', ['0%', '45%', '100%']],
    ['tr', ['%0', '%45', '%100']],
  ] as const)('writes percentages the %s way', (language, expected) => {
    expect([0, 45.4, 100].map((value) => formatPercent(value, language))).toEqual(expected);
    expect(formatPercent(Number.NaN, language)).toBe(expected[0]);
  });

  it('accepts timestamps and date text, and shows nothing for no date instead of 1970', () => {
    expect(formatDate(march5.getTime(), undefined, 'tr')).toBe('05 Mart 2026');
    expect(formatDate('2026-03-05T10:00:00', { month: 'long' }, 'tr')).toBe('Mart');
    expect(formatDate(null, undefined, 'en')).toBe('');
    expect(formatDate(undefined, undefined, 'en')).toBe('');
    expect(formatDateTime(Number.NaN, undefined, 'en')).toBe('');
    expect(formatTime(new Date('nonsense'), undefined, 'en')).toBe('');
    expect(formatNumber(null, undefined, 'en')).toBe('');
  });

  it('returns date text that does not parse unchanged', () => {
    expect(formatDate('not a date', undefined, 'en')).toBe('not a date');
  });

  it('reuses one formatter per language and option set', () => {
    formatDate(march5, { year: 'numeric', era: 'short' }, 'en');
    const before = formatterCacheSizes().dateTimeFormats;
    formatDate(march5, { year: 'numeric', era: 'short' }, 'en');
    formatDate(march5, { era: 'short', year: 'numeric' }, 'en');
    expect(formatterCacheSizes().dateTimeFormats - before).toBeLessThanOrEqual(1);
    formatDate(march5, { year: 'numeric', era: 'short' }, 'tr');
    expect(formatterCacheSizes().dateTimeFormats).toBeGreaterThan(before);
  });
});

describe('byte sizes', () => {
  it.each([
    [512, '512 B', '512 B'],
    [1536, '1.5 KB', '1,5 KB'],
    [5 * 1024 * 1024 + 200 * 1024, '5.2 MB', '5,2 MB'],
    [5 * 1024 ** 4, '5120.0 GB', '5120,0 GB'],
  ])('%i bytes read %s and in Turkish %s', (bytes, english, turkish) => {
    expect(formatByteSize(bytes, 'en')).toBe(english);
    expect(formatByteSize(bytes, 'tr')).toBe(turkish);
  });
});

describe('relative time', () => {
  const now = march5.getTime();
  const at = (minutes: number) => now + minutes * 60_000;

  it.each([
    [-0.5, 'Just now', 'Az önce'],
    [0.9, 'Just now', 'Az önce'],
    [-5, '5 minutes ago', '5 dakika önce'],
    [-59.6, '1 hour ago', '1 saat önce'],
    [-90, '2 hours ago', '2 saat önce'],
    [90, 'in 2 hours', '2 saat sonra'],
    [-60 * 24, 'yesterday', 'dün'],
    [-60 * 24 * 2.6, '3 days ago', '3 gün önce'],
    [-60 * 24 * 3, '3 days ago', '3 gün önce'],
    [-60 * 24 * 8, 'Feb 25', '25 Şub'],
  ])('%s minutes from now', (minutes, en, tr) => {
    expect(formatRelativeTime(at(minutes), 'en', now)).toBe(en);
    expect(formatRelativeTime(at(minutes), 'tr', now)).toBe(tr);
  });

  it('treats something that is not a date as just now', () => {
    expect(formatRelativeTime('garbage', 'en', now)).toBe('Just now');
    expect(formatRelativeTime(null, 'tr', now)).toBe('Az önce');
  });
});

describe('sorting and case', () => {
  const names = ['Şule', 'Oya', 'İpek', 'Cem', 'Sevgi', 'Çağla', 'Işık', 'Ceren', 'Ömer'];

  it('sorts Turkish names by the Turkish alphabet', () => {
    expect([...names].sort((a, b) => compareText(a, b, 'tr'))).toEqual([
      'Cem',
      'Ceren',
      'Çağla',
      'Işık',
      'İpek',
      'Oya',
      'Ömer',
      'Sevgi',
      'Şule',
    ]);
  });

  it('ignores case and accents by default and compares digits as numbers', () => {
    expect(compareText('ayse', 'AYŞE', 'en')).toBe(0);
    expect(compareText('Room 9', 'Room 10', 'en')).toBeLessThan(0);
    expect(compareText('a', 'A', 'en', { sensitivity: 'case' })).not.toBe(0);
  });

  it.each([
    ['tr', 'IŞIK İPEK', 'ışık ipek', 'ISTANBUL', 'ıstanbul'],
    ['en', 'ISTANBUL', 'istanbul', 'I', 'i'],
  ] as const)('lower-cases by the rules of %s', (language, a, lowerA, b, lowerB) => {
    expect(toLocaleLowerCase(a, language)).toBe(lowerA);
    expect(toLocaleLowerCase(b, language)).toBe(lowerB);
  });

  it('upper-cases the dotted and dotless i in Turkish', () => {
    expect(toLocaleUpperCase('istanbul ılık', 'tr')).toBe('İSTANBUL ILIK');
  });
});
