// Byte sizes as the update screen shows them: "0 B", "1023 B", "1.5 KB", "1.0 MB".
const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

export function formatBytes(value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return '0 B';
  let size = value;
  let unit = 0;
  while (size >= 1024 && unit < UNITS.length - 1) {
    size /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? Math.round(size) : size.toFixed(1)} ${UNITS[unit]}`;
}
