// The emoji catalogue from the data set as it ships, put into the emoji store the way the picker's
// loader would (the unit tests have no server to fetch the data file from).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { useEmojiStore } from '../stores/emojiStore';
import { buildCatalog, type EmojiCatalog, type RawEmoji } from '../views/emoji/emojiModel';

let data: RawEmoji[] | null = null;
let catalog: EmojiCatalog | null = null;

export function realEmojiData(): RawEmoji[] {
  data ??= JSON.parse(
    readFileSync(createRequire(import.meta.url).resolve('emojibase-data/en/data.json'), 'utf8'),
  ) as RawEmoji[];
  return data;
}

export function realEmojiCatalog(): EmojiCatalog {
  catalog ??= buildCatalog(realEmojiData());
  return catalog;
}

export function loadRealEmojiCatalog(): void {
  useEmojiStore.getState().setCatalog(realEmojiCatalog());
}
