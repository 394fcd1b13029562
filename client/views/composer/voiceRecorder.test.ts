// The voice recorder gives the microphone back on every way out, and attaches only real recordings.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeEnvironment } from './testFakes';
import { pickRecordingFormat, VOICE_MESSAGE_MAX_MS, VoiceRecorder, voiceFileName } from './voiceRecorder';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'Date'] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('voice recorder', () => {
  it('records with the processing constraints in 250 ms chunks and attaches the file on stop', async () => {
    const { env, mic, recorders, constraints } = fakeEnvironment();
    const files: File[] = [];
    const recorder = new VoiceRecorder({ onFile: (f) => files.push(f) }, env);
    expect(await recorder.start()).toBeNull();
    expect(constraints[0]).toEqual({
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
    expect(recorders[0]!.timeslice).toBe(250);
    recorder.stop();
    expect(mic.stops.count).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(files).toHaveLength(1);
    expect(files[0]!.name).toMatch(/^voice-\d+\.webm$/);
    expect(files[0]!.type).toBe('audio/webm');
  });

  it.each([
    ['cancel', (r: VoiceRecorder) => r.cancel()],
    ['closing the view', (r: VoiceRecorder) => r.dispose()],
  ])('%s releases the microphone and attaches nothing', async (_name, end) => {
    const { env, mic } = fakeEnvironment();
    const files: File[] = [];
    const ended = vi.fn();
    const recorder = new VoiceRecorder({ onFile: (f) => files.push(f), onEnd: ended }, env);
    await recorder.start();
    end(recorder);
    expect(mic.stops.count).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(files).toHaveLength(0);
    expect(ended).toHaveBeenCalledTimes(1);
    expect(recorder.recording).toBe(false);
  });

  it('stops by itself at 60 seconds, releases the microphone and attaches the recording', async () => {
    const { env, mic } = fakeEnvironment();
    const files: File[] = [];
    const ticks: number[] = [];
    const recorder = new VoiceRecorder({ onFile: (f) => files.push(f), onTick: (ms) => ticks.push(ms) }, env);
    await recorder.start();
    await vi.advanceTimersByTimeAsync(VOICE_MESSAGE_MAX_MS - 1);
    expect(mic.stops.count).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(mic.stops.count).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(files).toHaveLength(1);
    expect(ticks.at(-1)).toBeGreaterThanOrEqual(59_750);
  });

  it('a recorder failure releases the microphone and discards the recording', async () => {
    const { env, mic, recorders } = fakeEnvironment();
    const files: File[] = [];
    const recorder = new VoiceRecorder({ onFile: (f) => files.push(f) }, env);
    await recorder.start();
    recorders[0]!.onerror?.();
    expect(mic.stops.count).toBeGreaterThanOrEqual(1);
    expect(files).toHaveLength(0);
  });

  it('a view closed while the permission prompt is open releases the microphone it then gets', async () => {
    let grant!: () => void;
    const { env, mic, recorders } = fakeEnvironment({ delayMedia: new Promise<void>((resolve) => (grant = resolve)) });
    const recorder = new VoiceRecorder({ onFile: () => {} }, env);
    const started = recorder.start();
    recorder.dispose();
    grant();
    expect(await started).toBeNull();
    expect(mic.stops.count).toBe(1);
    expect(recorders).toHaveLength(0);
  });

  it('an empty recording is discarded', async () => {
    const { env } = fakeEnvironment({ empty: true });
    const files: File[] = [];
    const recorder = new VoiceRecorder({ onFile: (f) => files.push(f) }, env);
    await recorder.start();
    recorder.stop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(files).toHaveLength(0);
  });

  it('reports an unsupported platform and a refused microphone without recording', async () => {
    const none = fakeEnvironment({ supported: [] });
    expect(await new VoiceRecorder({ onFile: () => {} }, none.env).start()).toBe('unsupported');
    expect(none.constraints).toHaveLength(0);
    const refused = fakeEnvironment({ refuse: true });
    expect(await new VoiceRecorder({ onFile: () => {} }, refused.env).start()).toBe('permission');
  });

  it('picks the first supported format and names mp4 recordings .m4a', () => {
    expect(pickRecordingFormat((t) => t === 'audio/webm' || t === 'audio/mp4')).toBe('audio/webm');
    expect(pickRecordingFormat((t) => t === 'audio/mp4')).toBe('audio/mp4');
    expect(voiceFileName('audio/mp4', 42)).toBe('voice-42.m4a');
    expect(voiceFileName('audio/webm;codecs=opus', 42)).toBe('voice-42.webm');
  });
});
