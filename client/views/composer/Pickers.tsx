// The popovers of the composer's tool buttons: GIFs from the provider, the server's stickers and
// the emoji picker.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { stickerApi } from '../../api/community';
import type { GifProviderConfig, Sticker } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session';
import { QUICK_EMOJI } from '../chat/reactions';
import { Button } from '../ui';
import { EmojiPicker } from '../emoji/EmojiPicker';
import { fetchGifPage, GifRequestError, GIF_SEARCH_DELAY_MS, type GifResult } from './gif';
import { usePopoverDismiss } from './usePopover';

interface PopoverProps {
  anchor: RefObject<HTMLElement | null>;
  onClose: () => void;
}

type GifStatus = 'loading' | 'ready' | 'error';

export function GifPicker({
  config,
  anchor,
  onClose,
  onPick,
}: PopoverProps & { config: GifProviderConfig; onPick: (gif: GifResult) => void }) {
  const { t, locale } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  usePopoverDismiss(true, [ref, anchor], onClose);
  const [input, setInput] = useState('');
  const [query, setQuery] = useState('');
  const [items, setItems] = useState<GifResult[]>([]);
  const [page, setPage] = useState(1);
  const [hasNext, setHasNext] = useState(false);
  const [status, setStatus] = useState<GifStatus>('loading');
  const [errorKey, setErrorKey] = useState('chat.gif.loadFailed');
  const latest = useRef<AbortController | null>(null);

  useEffect(() => {
    const timer = setTimeout(() => setQuery(input.trim()), GIF_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [input]);

  const load = useCallback(
    async (nextPage: number, append: boolean) => {
      latest.current?.abort();
      const controller = new AbortController();
      latest.current = controller;
      setStatus('loading');
      try {
        const answer = await fetchGifPage(config, query, nextPage, locale, controller.signal);
        if (latest.current !== controller) return;
        setItems((current) =>
          append
            ? [...current, ...answer.items.filter((item) => !current.some((c) => c.id === item.id))]
            : answer.items,
        );
        setPage(answer.page);
        setHasNext(answer.hasNext);
        setStatus('ready');
      } catch (failure) {
        if (latest.current !== controller || controller.signal.aborted) return;
        setErrorKey(
          failure instanceof GifRequestError && failure.reason === 'rateLimited'
            ? 'chat.gif.rateLimited'
            : 'chat.gif.loadFailed',
        );
        setStatus('error');
      }
    },
    [config, query, locale],
  );

  useEffect(() => {
    void load(1, false);
    return () => latest.current?.abort();
  }, [load]);

  return (
    <div ref={ref} className="composer-popover gif-picker" role="dialog" aria-label={t('chat.gif.title')}>
      <div className="gif-picker__search">
        <input
          type="search"
          className="ui-field__input"
          value={input}
          autoFocus
          placeholder={t('chat.gif.searchPlaceholder')}
          aria-label={t('chat.gif.searchPlaceholder')}
          onChange={(event) => setInput(event.target.value)}
        />
      </div>
      <div className="gif-picker__grid" aria-busy={status === 'loading'}>
        {items.map((gif) => (
          <button
            key={gif.id}
            type="button"
            className="gif-picker__item"
            title={gif.title}
            aria-label={gif.title || t('chat.gif.shortLabel')}
            onClick={() => onPick(gif)}
          >
            <img
              src={gif.previewUrl}
              alt=""
              loading="lazy"
              width={gif.width || undefined}
              height={gif.height || undefined}
            />
          </button>
        ))}
      </div>
      {status === 'loading' ? <p className="gif-picker__state">{t('chat.gif.loading')}</p> : null}
      {status === 'error' ? (
        <p className="gif-picker__state is-error" role="alert">
          {t(errorKey)}
        </p>
      ) : null}
      {status === 'ready' && items.length === 0 ? <p className="gif-picker__state">{t('chat.gif.empty')}</p> : null}
      {status === 'ready' && hasNext ? (
        <Button size="s" variant="ghost" onClick={() => void load(page + 1, true)}>
          {t('chat.gif.loadMore')}
        </Button>
      ) : null}
      <p className="gif-picker__attribution">{t('chat.gif.poweredBy')}</p>
    </div>
  );
}

export function StickerPicker({
  serverId,
  anchor,
  onClose,
  onPick,
}: PopoverProps & { serverId: string; onPick: (sticker: Sticker) => void }) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  usePopoverDismiss(true, [ref, anchor], onClose);
  const [stickers, setStickers] = useState<Sticker[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    stickerApi.list(serverId).then(
      (list) => live && setStickers(Array.isArray(list) ? list : []),
      (error: unknown) => live && setFailure(describeApiError(error, 'stickers.error.loadFailed')),
    );
    return () => {
      live = false;
    };
  }, [serverId]);
  return (
    <div ref={ref} className="composer-popover sticker-picker" role="dialog" aria-label={t('stickers.pickerTitle')}>
      <div className="composer-popover__title">{t('stickers.pickerTitle')}</div>
      {failure ? (
        <p className="composer-popover__state is-error" role="alert">
          {failure}
        </p>
      ) : null}
      {!failure && stickers === null ? <p className="composer-popover__state">{t('common.loading')}</p> : null}
      {stickers && stickers.length === 0 ? <p className="composer-popover__state">{t('stickers.empty')}</p> : null}
      {stickers && stickers.length > 0 ? (
        <div className="sticker-picker__grid">
          {stickers.map((sticker) => (
            <button
              key={sticker.id}
              type="button"
              className="sticker-picker__item"
              title={sticker.name}
              aria-label={sticker.name}
              onClick={() => onPick(sticker)}
            >
              <img src={sticker.url ?? sticker.imageUrl} alt="" loading="lazy" />
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function EmojiPopover({ anchor, onClose, onPick }: PopoverProps & { onPick: (emoji: string) => void }) {
  const { t } = useTranslation();
  return (
    <EmojiPicker
      anchor={anchor}
      label={t('chat.emoji')}
      starter={QUICK_EMOJI}
      onClose={onClose}
      onPick={(pick) => pick.kind === 'unicode' && onPick(pick.emoji)}
    />
  );
}
