// Reading a sound file's length before it is uploaded: the file is loaded into an audio element
// and its metadata awaited. Null when the engine cannot tell (unknown format, no audio element).

/** How long to wait for the metadata before giving up on the length. */
const METADATA_TIMEOUT_MS = 4000;

export function readClipDuration(file: Blob): Promise<number | null> {
  if (typeof Audio === 'undefined' || typeof URL.createObjectURL !== 'function') return Promise.resolve(null);
  return new Promise((resolve) => {
    const url = URL.createObjectURL(file);
    const audio = new Audio();
    const finish = (value: number | null) => {
      clearTimeout(timer);
      audio.removeAttribute('src');
      URL.revokeObjectURL(url);
      resolve(value);
    };
    audio.preload = 'metadata';
    audio.onloadedmetadata = () => finish(Number.isFinite(audio.duration) ? Math.round(audio.duration * 1000) : null);
    audio.onerror = () => finish(null);
    const timer = setTimeout(() => finish(null), METADATA_TIMEOUT_MS);
    audio.src = url;
  });
}
