// Listening in on a page's voice: a generated tone for Chromium's fake microphone, and probes
// that report what the page receives from the media server (the inbound audio bytes) and what
// it plays (the level and the loudest frequency of the played mix).
import type { BrowserContext, Page } from 'playwright-core';
import { WAV_RATE, writeWav } from './wav.ts';

/** A sine tone for Chromium's fake microphone, which plays it in a loop. */
export function toneWav(file: string, hz: number, seconds = 4, amplitude = 0.4): string {
  return writeWav(file, seconds, (i) => amplitude * Math.sin((2 * Math.PI * hz * i) / WAV_RATE));
}

/**
 * Installs the probes before any script of the page runs: the page's peer connections
 * (`__pcs`), the elements it played (`__played`) and the tracks it captured (`__tracks`). Plain
 * script text: a compiled function could carry helpers of the test's compiler that the page lacks.
 */
export async function installVoiceProbes(context: BrowserContext): Promise<void> {
  await context.addInitScript(`
    (() => {
      window.__pcs = [];
      window.__played = new Set();
      const Native = window.RTCPeerConnection;
      function Patched(...args) {
        const pc = new Native(...args);
        window.__pcs.push(pc);
        return pc;
      }
      Patched.prototype = Native.prototype;
      Object.setPrototypeOf(Patched, Native);
      window.RTCPeerConnection = Patched;
      window.__tracks = [];
      const capture = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const stream = await capture(constraints);
        window.__tracks.push(...stream.getTracks());
        return stream;
      };
      // Sound files from another origin (soundboard clips from the service) are fetched with CORS,
      // so that what they play can be measured; the page's own (the cues) are left as they are.
      const NativeAudio = window.Audio;
      window.Audio = function Audio(src) {
        const element = new NativeAudio();
        if (src !== undefined) {
          if (new URL(src, location.href).origin !== location.origin) element.crossOrigin = 'anonymous';
          element.src = src;
        }
        return element;
      };
      window.Audio.prototype = NativeAudio.prototype;
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        window.__played.add(this);
        return play.call(this);
      };
    })();
  `);
}

export interface InboundAudio {
  /** Audio bytes received over every peer connection of the page. */
  bytes: number;
}

/** What the page has received from the media server so far. */
export async function inboundAudio(page: Page): Promise<InboundAudio> {
  return page.evaluate(async () => {
    const w = window as unknown as { __pcs: RTCPeerConnection[] };
    let bytes = 0;
    for (const pc of w.__pcs) {
      if (pc.connectionState === 'closed') continue;
      const stats = await pc.getStats();
      stats.forEach((report: { type: string; kind?: string; bytesReceived?: number }) => {
        if (report.type === 'inbound-rtp' && report.kind === 'audio') bytes += report.bytesReceived ?? 0;
      });
    }
    return { bytes };
  });
}

export interface PlayedSound {
  /** Root mean square of the played mix, 0..1. */
  rms: number;
  /** The loudest frequency, in Hz (0 when silent). */
  peakHz: number;
}

/**
 * Listens for `ms` to what the page plays: every playing, unmuted element holding a stream (the
 * remote voices' mix), or with `file`, every playing element whose source address contains it
 * (sound files such as soundboard clips). Silence when nothing plays.
 */
export async function playedSound(page: Page, ms = 700, file?: string): Promise<PlayedSound> {
  return page.evaluate(
    async ([duration, file]) => {
      const w = window as unknown as { __played: Set<HTMLMediaElement & { captureStream(): MediaStream }> };
      const playing = [...w.__played].filter((el) => !el.muted && !el.paused && !el.ended);
      const streams = file
        ? playing
            .filter((el) => el.currentSrc.includes(file))
            .map((el) => el.captureStream())
            .filter((stream) => stream.getAudioTracks().length > 0)
        : playing
            .filter(
              (el) => el.srcObject instanceof MediaStream && (el.srcObject as MediaStream).getAudioTracks().length > 0,
            )
            .map((el) => el.srcObject as MediaStream);
      if (streams.length === 0) return { rms: 0, peakHz: 0 };
      const context = new AudioContext({ sampleRate: 48000 });
      const analyser = context.createAnalyser();
      analyser.fftSize = 8192;
      analyser.smoothingTimeConstant = 0;
      for (const stream of streams) context.createMediaStreamSource(stream).connect(analyser);
      await context.resume();
      const time = new Float32Array(analyser.fftSize);
      const freq = new Float32Array(analyser.frequencyBinCount);
      const sums = new Float32Array(analyser.frequencyBinCount);
      let rms = 0;
      let rounds = 0;
      const until = performance.now() + duration;
      while (performance.now() < until) {
        await new Promise((r) => setTimeout(r, 100));
        analyser.getFloatTimeDomainData(time);
        let sum = 0;
        for (const v of time) sum += v * v;
        rms = Math.max(rms, Math.sqrt(sum / time.length));
        analyser.getFloatFrequencyData(freq);
        for (let i = 0; i < freq.length; i += 1) sums[i] += Math.pow(10, freq[i] / 20);
        rounds += 1;
      }
      let peak = 0;
      for (let i = 1; i < sums.length; i += 1) if (sums[i] > sums[peak]) peak = i;
      await context.close();
      return { rms, peakHz: rounds > 0 && rms > 0.001 ? (peak * context.sampleRate) / analyser.fftSize : 0 };
    },
    [ms, file] as const,
  );
}

/** Waits until `check` holds for the page's played sound (polling), and answers the last sound heard. */
export async function waitForSound(
  page: Page,
  check: (sound: PlayedSound) => boolean,
  timeoutMs = 15000,
  file?: string,
): Promise<PlayedSound> {
  const until = Date.now() + timeoutMs;
  let last: PlayedSound = { rms: 0, peakHz: 0 };
  while (Date.now() < until) {
    last = await playedSound(page, file ? 400 : 700, file);
    if (check(last)) return last;
  }
  throw new Error(`the played sound never matched (last: rms ${last.rms.toFixed(4)}, ${last.peakHz.toFixed(0)} Hz)`);
}
