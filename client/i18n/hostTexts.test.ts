// The host's texts: the schema of the bridge names them with their working (Turkish) wording, the
// dictionaries hold them in both languages, and the client hands them over in the interface language.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { installTestHost } from '../host/testHost';
import { HOST_TEXT_KEYS } from '../host/bridgeTypes';
import { usePreferencesStore } from '../stores/preferencesStore';
import { host } from './dictionaries/host';
import { hostTexts, matchHostText, startHostTexts } from './hostTexts';

const schema = JSON.parse(readFileSync(join(__dirname, '../../host/bridge.schema.json'), 'utf8')) as {
  texts: Record<string, string>;
};

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  stop = null;
  delete window.corvane;
  usePreferencesStore.getState().setLocalePreference('system');
});

describe('host texts', () => {
  it("are the schema's keys, and the Turkish wording is the host's working text exactly", () => {
    expect(Object.keys(host).sort()).toEqual(
      Object.keys(schema.texts)
        .map((key) => `host.${key}`)
        .sort(),
    );
    expect([...HOST_TEXT_KEYS]).toEqual(Object.keys(schema.texts));
    expect(hostTexts('tr')).toEqual(schema.texts);
    // English keeps each placeholder for the host to fill in.
    expect(hostTexts('en')['upload.failedStatus']).toBe('The file could not be uploaded ({status}).');
  });

  it('are handed to the host at start and again when the interface language changes', async () => {
    usePreferencesStore.getState().setLocalePreference('en');
    const host = installTestHost({ set_host_texts: () => null });
    stop = startHostTexts();
    usePreferencesStore.getState().setLocalePreference('tr');
    usePreferencesStore.getState().setLocalePreference('tr');
    usePreferencesStore.getState().setLocalePreference('system'); // the test system speaks English
    await Promise.resolve();
    const sent = host
      .callsOf('set_host_texts')
      .map((call) => call.args as { language: string; texts: Record<string, string> });
    expect(sent.map((args) => [args.language, args.texts['tray.quit']])).toEqual([
      ['en', 'Quit Corvane'],
      ['tr', 'Uygulamayı kapat'],
      ['en', 'Quit Corvane'],
    ]);
  });

  it.each([
    ['Dosya yüklenemedi (413).', { key: 'upload.failedStatus', params: { status: '413' } }],
    ['The file storage is not ready.', { key: 'upload.notReady', params: {} }],
    ['Dosya yüklenemedi.', null],
    [42, null],
  ])('a host message %j is read back as %j', (message, expected) => {
    expect(matchHostText(message, ['upload.notReady', 'upload.failedStatus'])).toEqual(expected);
  });
});
