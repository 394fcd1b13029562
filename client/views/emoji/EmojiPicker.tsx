// The one emoji picker of the client (reactions, the composer, the custom status): a search field
// that has the focus on open, a strip of categories, a skin tone chooser and a grid that draws only
// the rows in view. Recently used emoji come first. It floats beside its opener inside the window,
// closes on Escape or a press outside and gives the focus back.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';
import { useShallow } from 'zustand/react/shallow';
import { translateIn, useTranslation } from '../../i18n';
import { foldForSearch } from '../../i18n/textMatch';
import { useEmojiStore } from '../../stores/emojiStore';
import { usePopoverDismiss } from '../composer/usePopover';
import { prepareEmojiPicker, loadEmojiCatalog, recordEmojiUse } from './emojiData';
import {
  displayEmoji,
  EMOJI_CATEGORIES,
  foldCategoryWords,
  layoutGrid,
  moveInGrid,
  rowOfItem,
  searchEmoji,
  SKIN_TONES,
  toneSwatch,
  withSkinTone,
  type EmojiCategoryId,
  type GridRow,
  type SkinTone,
} from './emojiModel';
import './emojiPicker.css';

/** A custom emoji offered beside the standard ones. */
export interface CustomPickerEmoji {
  id: string;
  name: string;
  imageUrl: string;
  title?: string;
}

export type PickerCustomSection =
  { status: 'loading' | 'empty' } | { status: 'ready'; emoji: readonly CustomPickerEmoji[] };

export type EmojiPick = { kind: 'unicode'; emoji: string } | { kind: 'custom'; emoji: CustomPickerEmoji };

export interface EmojiPickerProps {
  /** The opener: the picker is placed beside it, and a press on it does not count as outside. */
  anchor: RefObject<HTMLElement | null>;
  /** Which edge of the opener the picker lines up with. */
  align?: 'start' | 'end';
  label: string;
  onPick: (pick: EmojiPick) => void;
  onClose: () => void;
  /** The accessible name of an emoji button from the emoji's name (the name alone by default). */
  itemLabel?: (name: string) => string;
  custom?: { title: string; emptyText: string; loadingText: string; section: PickerCustomSection } | null;
  /** Shown when the user has no recently used emoji yet. */
  starter?: readonly string[];
}

type Item = { kind: 'unicode'; emoji: string; name: string } | { kind: 'custom'; emoji: CustomPickerEmoji };
type SectionId = 'recent' | 'starter' | 'custom' | 'results' | EmojiCategoryId;
interface Section {
  id: SectionId;
  title: string;
  items: Item[];
  /** A note in place of items (loading or empty custom emoji). */
  note?: string;
}

const ITEM_SIZE = 40;
const HEADING_HEIGHT = 30;
const NOTE_HEIGHT = 30;
const OVERSCAN = 160;
const WIDTH = 368;
const HEIGHT = 440;
const MARGIN = 8;

const CATEGORY_ICONS: Record<SectionId, string> = {
  recent: '🕘',
  starter: '⭐',
  custom: '✨',
  results: '🔎',
  smileys: '😀',
  people: '👋',
  animals: '🐻',
  food: '🍔',
  travel: '✈️',
  activities: '⚽',
  objects: '💡',
  symbols: '🔣',
  flags: '🏁',
};

/** Where the picker goes: above the opener when it fits there, else below, always inside the window. */
export function placePicker(
  anchor: { top: number; bottom: number; left: number; right: number },
  viewport: { width: number; height: number },
  align: 'start' | 'end',
) {
  const width = Math.min(WIDTH, viewport.width - 2 * MARGIN);
  const height = Math.min(HEIGHT, viewport.height - 2 * MARGIN);
  const above = anchor.top - MARGIN;
  const below = viewport.height - anchor.bottom - MARGIN;
  let top = above >= height || above >= below ? anchor.top - 6 - height : anchor.bottom + 6;
  top = Math.max(MARGIN, Math.min(top, viewport.height - MARGIN - height));
  let left = align === 'end' ? anchor.right - width : anchor.left;
  left = Math.max(MARGIN, Math.min(left, viewport.width - MARGIN - width));
  return { top, left, width, height };
}

export function EmojiPicker({
  anchor,
  align = 'end',
  label,
  onPick,
  onClose,
  itemLabel,
  custom,
  starter,
}: EmojiPickerProps) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  usePopoverDismiss(true, [ref, anchor], onClose);
  const { catalog, status, skinTone, recent } = useEmojiStore(
    useShallow((state) => ({
      catalog: state.catalog,
      status: state.catalogStatus,
      skinTone: state.skinTone,
      recent: state.recent,
    })),
  );
  const [query, setQuery] = useState('');
  const [tonesOpen, setTonesOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [focusRequest, setFocusRequest] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);
  const [gridSize, setGridSize] = useState({ width: WIDTH - 16, height: 300 });
  const [place, setPlace] = useState(() =>
    placePicker(
      { top: 0, bottom: 0, left: 0, right: 0 },
      { width: window.innerWidth, height: window.innerHeight },
      align,
    ),
  );

  useEffect(() => prepareEmojiPicker(), []);

  // Placed once the opener's ref is attached: an opener that holds the picker gets its ref only
  // after the picker's layout effects, so this runs as a passive effect (before the first paint
  // of a click's update) and again on every window resize.
  useEffect(() => {
    const update = () => {
      const rect = anchor.current?.getBoundingClientRect();
      if (rect) setPlace(placePicker(rect, { width: window.innerWidth, height: window.innerHeight }, align));
    };
    update();
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, [anchor, align]);

  useLayoutEffect(() => {
    const grid = gridRef.current;
    if (!grid) return;
    // Until it has a size (or where nothing is laid out) the picker's own size stands in.
    const measure = () => {
      const { clientWidth: width, clientHeight: height } = grid;
      if (width > 0 && height > 0)
        setGridSize((old) => (old.width === width && old.height === height ? old : { width, height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(grid);
    return () => observer.disconnect();
  }, [status]);

  const categoryNames = useMemo(() => {
    const names = new Map<EmojiCategoryId, string[]>();
    for (const category of EMOJI_CATEGORIES) {
      const key = `chat.emojiPicker.category.${category.id}`;
      // Both languages: a Turkish word finds its category in either interface language.
      names.set(category.id, [translateIn('en', key), translateIn('tr', key)]);
    }
    return foldCategoryWords(names);
    // `t` changes when the dictionaries do: the category words are read again then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [t]);

  const sections = useMemo<Section[]>(() => {
    const list: Section[] = [];
    const trimmed = query.trim();
    const unicode = (emoji: string): Item => {
      const entry = catalog?.byEmoji.get(emoji);
      return { kind: 'unicode', emoji: displayEmoji(catalog, emoji, skinTone), name: entry?.name ?? emoji };
    };
    if (trimmed) {
      const found: Item[] = catalog
        ? searchEmoji(catalog.entries, trimmed, categoryNames).map((entry) => ({
            kind: 'unicode',
            emoji: withSkinTone(entry, skinTone),
            name: entry.name,
          }))
        : [];
      if (custom?.section.status === 'ready') {
        const folded = foldForSearch(trimmed);
        for (const emoji of custom.section.emoji)
          if (foldForSearch(emoji.name).includes(folded)) found.push({ kind: 'custom', emoji });
      }
      list.push({ id: 'results', title: t('chat.emojiPicker.results'), items: found });
      return list;
    }
    if (recent.length > 0) list.push({ id: 'recent', title: t('chat.emojiPicker.recent'), items: recent.map(unicode) });
    else if (starter?.length)
      list.push({ id: 'starter', title: t('chat.emojiPicker.starter'), items: starter.map(unicode) });
    if (custom) {
      const section = custom.section;
      list.push(
        section.status === 'ready'
          ? { id: 'custom', title: custom.title, items: section.emoji.map((emoji) => ({ kind: 'custom', emoji })) }
          : {
              id: 'custom',
              title: custom.title,
              items: [],
              note: section.status === 'loading' ? custom.loadingText : custom.emptyText,
            },
      );
    }
    if (catalog) {
      for (const category of EMOJI_CATEGORIES) {
        const items = catalog.entries
          .filter((entry) => entry.category === category.id)
          .map((entry): Item => ({ kind: 'unicode', emoji: withSkinTone(entry, skinTone), name: entry.name }));
        list.push({ id: category.id, title: t(`chat.emojiPicker.category.${category.id}`), items });
      }
    }
    return list;
  }, [query, catalog, skinTone, recent, starter, custom, categoryNames, t]);

  const columns = Math.max(1, Math.floor(gridSize.width / ITEM_SIZE));
  const items = useMemo(() => sections.flatMap((section) => section.items), [sections]);
  // A section with a note keeps a row of its own for the note.
  const rows = useMemo(() => {
    const laid = layoutGrid(
      sections.map((section) => section.items.length || (section.note ? 1 : 0)),
      columns,
      !query.trim(),
    );
    return laid.map((row): GridRow =>
      row.kind === 'items' && sections[row.section].note ? { ...row, count: 0 } : row,
    );
  }, [sections, columns, query]);
  const offsets = useMemo(() => {
    const out: number[] = [];
    let y = 0;
    for (const row of rows) {
      out.push(y);
      y += row.kind === 'heading' ? HEADING_HEIGHT : row.count === 0 ? NOTE_HEIGHT : ITEM_SIZE;
    }
    out.push(y);
    return out;
  }, [rows]);
  // Notes hold no items: item indices skip them.
  const itemRows = useMemo(() => {
    let start = 0;
    return rows.map((row) => {
      if (row.kind !== 'items') return row;
      const fixed = { ...row, start };
      start += row.count;
      return fixed;
    });
  }, [rows]);

  useEffect(() => {
    setActive(0);
    gridRef.current?.scrollTo?.({ top: 0 });
    setScrollTop(0);
  }, [query]);

  const activeIndex = Math.min(active, Math.max(0, items.length - 1));

  const revealRow = useCallback(
    (rowIndex: number) => {
      const grid = gridRef.current;
      if (!grid || rowIndex < 0) return;
      const heading = rowIndex > 0 && rows[rowIndex - 1]?.kind === 'heading' ? HEADING_HEIGHT : 0;
      const top = offsets[rowIndex] - heading;
      const bottom = offsets[rowIndex + 1];
      if (top < grid.scrollTop) grid.scrollTop = top;
      else if (bottom > grid.scrollTop + grid.clientHeight) grid.scrollTop = bottom - grid.clientHeight;
      setScrollTop(grid.scrollTop);
    },
    [rows, offsets],
  );

  const focusItem = useCallback(
    (index: number) => {
      setActive(index);
      revealRow(rowOfItem(itemRows, index));
      setFocusRequest((n) => n + 1);
    },
    [itemRows, revealRow],
  );

  useLayoutEffect(() => {
    if (focusRequest === 0) return;
    gridRef.current?.querySelector<HTMLElement>(`[data-index="${activeIndex}"]`)?.focus();
    // Only a keyboard move asks for the focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusRequest]);

  const pick = (item: Item) => {
    if (item.kind === 'unicode') {
      recordEmojiUse(item.emoji);
      onPick({ kind: 'unicode', emoji: item.emoji });
    } else onPick({ kind: 'custom', emoji: item.emoji });
  };

  const onGridKey = (event: ReactKeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    const index = Number(target.dataset.index);
    if (!Number.isInteger(index) || event.ctrlKey || event.altKey || event.metaKey) return;
    if (
      event.key === 'ArrowUp' &&
      rowOfItem(itemRows, index) === itemRows.findIndex((row) => row.kind === 'items' && row.count > 0)
    ) {
      event.preventDefault();
      searchRef.current?.focus();
      return;
    }
    const next = moveInGrid(itemRows, index, event.key);
    if (next === null) return;
    event.preventDefault();
    focusItem(next);
  };

  const onSearchKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' && items.length > 0) {
      event.preventDefault();
      focusItem(activeIndex);
    } else if (event.key === 'Enter' && query.trim() && items.length > 0) {
      event.preventDefault();
      pick(items[activeIndex]);
    }
  };

  const jumpTo = (sectionIndex: number) => {
    const rowIndex = rows.findIndex((row) => row.section === sectionIndex);
    const grid = gridRef.current;
    if (!grid || rowIndex < 0) return;
    grid.scrollTop = offsets[rowIndex];
    setScrollTop(grid.scrollTop);
    const first = itemRows.find((row) => row.section === sectionIndex && row.kind === 'items' && row.count > 0);
    if (first && first.kind === 'items') setActive(first.start);
  };

  // The section whose heading was scrolled past last is the current one in the strip.
  const currentSection = (() => {
    let current = rows[0]?.section ?? 0;
    rows.forEach((row, index) => {
      if (row.kind === 'heading' && offsets[index] <= scrollTop + 4) current = row.section;
    });
    return current;
  })();

  const visibleRows: number[] = [];
  for (let index = 0; index < rows.length; index++) {
    if (offsets[index + 1] >= scrollTop - OVERSCAN && offsets[index] <= scrollTop + gridSize.height + OVERSCAN)
      visibleRows.push(index);
  }

  const labelOf = (item: Item) => (item.kind === 'unicode' ? item.name : item.emoji.name);

  const body =
    status === 'error' && !catalog ? (
      <div className="emoji-picker__state is-error" role="alert">
        <p>{t('chat.emojiPicker.loadFailed')}</p>
        <button
          type="button"
          className="emoji-picker__retry"
          onClick={() => void loadEmojiCatalog().catch(() => undefined)}
        >
          {t('common.retry')}
        </button>
      </div>
    ) : (
      <>
        {!catalog ? (
          <p className="emoji-picker__state" role="status">
            {t('chat.emojiPicker.loading')}
          </p>
        ) : null}
        {catalog && query.trim() && items.length === 0 ? (
          <p className="emoji-picker__state" role="status">
            {t('chat.emojiPicker.noResults', { query: query.trim() })}
          </p>
        ) : null}
      </>
    );

  return createPortal(
    <div
      ref={ref}
      className="emoji-picker"
      role="dialog"
      aria-label={label}
      style={{ top: place.top, left: place.left, width: place.width, height: place.height }}
    >
      <div className="emoji-picker__top">
        <input
          ref={searchRef}
          type="search"
          className="ui-field__input emoji-picker__search"
          value={query}
          placeholder={t('chat.emojiPicker.searchPlaceholder')}
          aria-label={t('chat.emojiPicker.searchPlaceholder')}
          autoComplete="off"
          spellCheck={false}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={onSearchKey}
        />
        <div className="emoji-picker__tones">
          <button
            type="button"
            className="emoji-picker__tone-button"
            aria-label={t('chat.emojiPicker.skinTone', { tone: t(`chat.emojiPicker.tone.${skinTone}`) })}
            title={t('chat.emojiPicker.skinTone', { tone: t(`chat.emojiPicker.tone.${skinTone}`) })}
            aria-expanded={tonesOpen}
            onClick={() => setTonesOpen((open) => !open)}
          >
            {toneSwatch(skinTone)}
          </button>
          {tonesOpen ? (
            <div className="emoji-picker__tone-list" role="radiogroup" aria-label={t('chat.emojiPicker.skinToneTitle')}>
              {SKIN_TONES.map((tone: SkinTone) => (
                <button
                  key={tone}
                  type="button"
                  role="radio"
                  aria-checked={tone === skinTone}
                  className={['emoji-picker__tone', tone === skinTone ? 'is-selected' : ''].filter(Boolean).join(' ')}
                  aria-label={t(`chat.emojiPicker.tone.${tone}`)}
                  title={t(`chat.emojiPicker.tone.${tone}`)}
                  onClick={() => {
                    useEmojiStore.getState().setSkinTone(tone);
                    setTonesOpen(false);
                  }}
                >
                  {toneSwatch(tone)}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      </div>
      {!query.trim() && sections.length > 0 ? (
        <div className="emoji-picker__categories" role="toolbar" aria-label={t('chat.emojiPicker.categories')}>
          {sections.map((section, index) => (
            <button
              key={section.id}
              type="button"
              className={['emoji-picker__category', index === currentSection ? 'is-current' : '']
                .filter(Boolean)
                .join(' ')}
              aria-label={section.title}
              aria-pressed={index === currentSection}
              title={section.title}
              tabIndex={index === currentSection ? 0 : -1}
              onClick={() => jumpTo(index)}
              onKeyDown={(event) => {
                const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
                if (!step) return;
                event.preventDefault();
                const buttons = Array.from(event.currentTarget.parentElement?.children ?? []) as HTMLElement[];
                buttons[(index + step + buttons.length) % buttons.length]?.focus();
              }}
            >
              <span aria-hidden="true">{CATEGORY_ICONS[section.id]}</span>
            </button>
          ))}
        </div>
      ) : null}
      {body}
      <div
        ref={gridRef}
        className="emoji-picker__grid"
        role="group"
        aria-label={label}
        onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
        onKeyDown={onGridKey}
      >
        <div className="emoji-picker__canvas" style={{ height: offsets[offsets.length - 1] }}>
          {visibleRows.map((rowIndex) => {
            const row = itemRows[rowIndex];
            const section = sections[row.section];
            const style = { top: offsets[rowIndex] };
            if (row.kind === 'heading') {
              return (
                <div key={`h${row.section}`} className="emoji-picker__heading" style={style}>
                  {section.title}
                </div>
              );
            }
            if (row.count === 0) {
              return (
                <p key={`n${row.section}`} className="emoji-picker__note" style={style}>
                  {section.note}
                </p>
              );
            }
            return (
              <div
                key={`r${row.start}`}
                className="emoji-picker__row"
                style={{ ...style, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
              >
                {items.slice(row.start, row.start + row.count).map((item, offset) => {
                  const index = row.start + offset;
                  const name = labelOf(item);
                  return (
                    <button
                      key={item.kind === 'unicode' ? `u${index}` : `c${item.emoji.id}`}
                      type="button"
                      data-index={index}
                      className={['emoji-picker__item', item.kind === 'custom' ? 'is-custom' : '']
                        .filter(Boolean)
                        .join(' ')}
                      tabIndex={index === activeIndex ? 0 : -1}
                      aria-label={itemLabel ? itemLabel(name) : name}
                      title={item.kind === 'custom' ? (item.emoji.title ?? name) : name}
                      onFocus={() => setActive(index)}
                      onClick={() => pick(item)}
                    >
                      {item.kind === 'unicode' ? (
                        item.emoji
                      ) : (
                        <img src={item.emoji.imageUrl} alt="" draggable={false} />
                      )}
                    </button>
                  );
                })}
              </div>
            );
          })}
        </div>
      </div>
    </div>,
    document.body,
  );
}
