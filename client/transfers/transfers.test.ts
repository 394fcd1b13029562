import { afterEach, describe, expect, it, vi } from 'vitest';
import { useToastStore } from '../stores/toastStore';
import { downloadFile, mediaFileName, saveWithToasts } from './download';
import {
  openExternalLink,
  pendingLinkFor,
  POPUP_BLOCKED,
  requestLinkOpen,
  usePendingLinkStore,
  ONLY_WEB_LINKS,
} from './links';
import { describeUploadFailure, toBase64, UploadError, uploadPresigned, uploadWithSession } from './upload';
import { clearToasts } from '../test/storeHelpers';

function fakeHost(handler: (name: string, args: Record<string, unknown>) => unknown) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  window.corvane = {
    invoke: async (name, args = {}) => {
      calls.push({ name, args });
      return handler(name, args);
    },
    listen: async () => () => {},
  };
  return calls;
}

afterEach(() => {
  delete window.corvane;
  usePendingLinkStore.getState().reset();
  clearToasts();
});

const file = new File([new Uint8Array([1, 2, 3])], 'notes.txt', { type: 'text/plain' });

describe('upload', () => {
  it('posts the fields in order and the file last in a browser', async () => {
    let sent: FormData | null = null;
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (_url, init) => {
      sent = init?.body as FormData;
      return new Response(null, { status: 204 });
    });
    await uploadPresigned(
      { uploadUrl: 'http://127.0.0.1:1/storage/upload', fields: { key: 'k1', 'Content-Type': 'text/plain' } },
      file,
    );
    expect([...sent!.keys()]).toEqual(['key', 'Content-Type', 'file']);
  });

  it.each([
    [404, 'The file storage is not ready.'],
    [413, 'The file is larger than allowed.'],
    [403, 'The file could not be uploaded (403).'],
  ])('a browser upload answered %i rejects with its reason in the interface language', async (status, message) => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(null, { status }));
    await expect(uploadPresigned({ uploadUrl: 'http://127.0.0.1:1/u', fields: {} }, file)).rejects.toThrow(message);
  });

  it('inside the host the bytes go as Base64, every byte value intact', async () => {
    const bytes = new Uint8Array([0x00, 0xff, 0x80, 0x7f, 0x00, 0x0a, 0x0d, 0x22]);
    const calls = fakeHost(() => null);
    await uploadPresigned({ uploadUrl: 'http://127.0.0.1:1/u', fields: { a: 'b' } }, new File([bytes], 'raw.bin'));
    expect(calls[0]).toEqual({
      name: 'upload_presigned_post',
      args: { url: 'http://127.0.0.1:1/u', fields: { a: 'b' }, fileName: 'raw.bin', fileBytes: 'AP+AfwAKDSI=' },
    });
    // Larger than one encoding chunk, with every byte value.
    const big = Uint8Array.from({ length: 100_000 }, (_, i) => (i * 7) % 256);
    expect(Buffer.from(toBase64(big), 'base64').equals(Buffer.from(big))).toBe(true);
    expect(toBase64(new Uint8Array())).toBe('');
  });

  it.each([
    // The host's Turkish working text (before it was handed the client's texts) and its English one.
    ['Dosya boyutu izin verilen sınırı aşıyor.', 'The file is larger than allowed.'],
    ['The file could not be uploaded (403).', 'The file could not be uploaded (403).'],
    ['Dosya yüklenemedi (502).', 'The file could not be uploaded (502).'],
    [
      'Yalnızca http veya https yükleme bağlantıları desteklenir.',
      'Only http or https upload addresses are supported.',
    ],
    // Not for the user: the storage connection text, with the host's words kept beside it.
    [
      'invalid arguments for upload_presigned_post: fileBytes must be Base64 text',
      'A secure connection to the file storage could not be made.',
    ],
  ])('the host refusing with %j rejects with %j', async (reason, message) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fakeHost(() => {
      throw reason;
    });
    const failure = await uploadPresigned({ uploadUrl: 'http://127.0.0.1:1/u', fields: {} }, file).catch(
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(UploadError);
    expect((failure as UploadError).message).toBe(message);
    expect((failure as UploadError).hostReason).toBe(reason);
    expect(describeUploadFailure(failure, 'chat.uploadFailed')).toBe(message);
  });

  it("a network failure reads as the storage connection text; other failures as the caller's fallback", async () => {
    vi.spyOn(globalThis, 'fetch').mockRejectedValue(new TypeError('failed'));
    const failure = await uploadPresigned({ uploadUrl: 'http://127.0.0.1:1/u', fields: {} }, file).catch(
      (error: unknown) => error,
    );
    expect(describeUploadFailure(failure, 'chat.uploadFailed')).toBe(
      'A secure connection to the file storage could not be made.',
    );
    expect(describeUploadFailure(new Error('x'), 'chat.uploadFailed')).toBe(
      describeUploadFailure(null, 'chat.uploadFailed'),
    );
  });

  it('uploadWithSession hands back the object key only after the bytes are stored', async () => {
    fakeHost(() => null);
    const result = await uploadWithSession(
      async () => ({ uploadUrl: 'http://127.0.0.1:1/u', fields: {}, objectKey: 'obj/1', publicUrl: 'http://x/obj/1' }),
      file,
    );
    expect(result).toEqual({ objectKey: 'obj/1', publicUrl: 'http://x/obj/1' });
    fakeHost(() => {
      throw 'Dosya depolama alanı hazır değil.';
    });
    await expect(
      uploadWithSession(async () => ({ uploadUrl: 'http://127.0.0.1:1/u', fields: {}, objectKey: 'obj/2' }), file),
    ).rejects.toThrow('The file storage is not ready.');
  });
});

describe('download', () => {
  it.each([
    ['https://cdn.test/a/cat.GIF?x=1', 'Funny cat', 'cat.GIF'],
    ['https://cdn.test/a/abc', 'Funny cat!', 'Funny_cat_.png'],
    ['https://cdn.test/a/abc.webp', null, 'abc.webp'],
    ['https://cdn.test/media/xyz?f=.gif', null, 'media.png'],
    ['https://cdn.test/v/clip/', '  ', 'media.png'],
  ])('names %s after its address or title', (url, title, name) => {
    expect(mediaFileName(url, title)).toBe(name);
  });

  it('inside the host a path is saved, null is a cancel that shows nothing, a rejection shows the generic text', async () => {
    fakeHost((_name, args) => (args.fileName === 'keep.pdf' ? '/home/u/keep.pdf' : null));
    expect(await downloadFile('https://s.test/keep.pdf', 'keep.pdf')).toEqual({
      saved: true,
      cancelled: false,
      path: '/home/u/keep.pdf',
    });
    expect(await saveWithToasts(() => 'https://s.test/x', 'other.pdf')).toEqual({
      saved: false,
      cancelled: true,
      path: null,
    });
    expect(useToastStore.getState().toasts).toEqual([]);
    fakeHost(() => {
      throw 'Dosya indirilemedi.';
    });
    expect(await saveWithToasts(() => 'https://s.test/x', 'x.pdf')).toBeNull();
    expect(useToastStore.getState().toasts.map((toast) => [toast.type, toast.message])).toEqual([
      ['error', 'The file could not be saved'],
    ]);
  });

  it('in a browser a link click starts the download and says so', async () => {
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    await saveWithToasts(async () => 'https://s.test/fresh', 'report.pdf');
    expect(clicked[0].download).toBe('report.pdf');
    expect(clicked[0].rel).toContain('noreferrer');
    expect(useToastStore.getState().toasts[0].message).toBe('Download started');
  });

  it('a failure of the access address shows its own text', async () => {
    await saveWithToasts(async () => {
      throw new Error('Expired link');
    }, 'a.pdf');
    expect(useToastStore.getState().toasts[0].message).toBe('Expired link');
  });
});

describe('external links', () => {
  it.each([
    [
      'https://www.Example.com/a?b=1',
      ' Docs ',
      { title: 'Docs', url: 'https://www.Example.com/a?b=1', host: 'example.com' },
    ],
    ['HTTP://corvane.test', null, { title: null, url: 'HTTP://corvane.test', host: 'corvane.test' }],
    ['mailto:a@b.c', 'mail', null],
    ['javascript:alert(1)', null, null],
    ['not a url', null, null],
  ])('%s is pending as %j', (url, title, expected) => {
    expect(pendingLinkFor(url, title)).toEqual(expected);
    requestLinkOpen(url, title);
    expect(usePendingLinkStore.getState().pendingLink).toEqual(expected);
    usePendingLinkStore.getState().reset();
  });

  it('a browser tab that opened counts as success and loses its opener; a blocked one fails', async () => {
    const tab = { opener: window } as unknown as Window;
    const open = vi.spyOn(window, 'open').mockReturnValue(tab);
    await expect(openExternalLink('https://example.com/x')).resolves.toBeUndefined();
    expect(open).toHaveBeenCalledWith('https://example.com/x', '_blank');
    expect(tab.opener).toBeNull();
    open.mockReturnValue(null);
    await expect(openExternalLink('https://example.com/x')).rejects.toThrow(POPUP_BLOCKED);
    await expect(openExternalLink('file:///etc/passwd')).rejects.toThrow(ONLY_WEB_LINKS);
    expect(open).toHaveBeenCalledTimes(2);
  });

  it('inside the host the host opens the link', async () => {
    const calls = fakeHost(() => null);
    await openExternalLink('https://example.com/a b');
    expect(calls).toEqual([{ name: 'open_external_url', args: { url: 'https://example.com/a%20b' } }]);
  });
});
