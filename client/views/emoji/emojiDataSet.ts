// The emoji data set as a module of its own, so the build puts it in a chunk that loads only when
// a picker first opens.
import data from 'emojibase-data/en/data.json';
import type { RawEmoji } from './emojiModel';

const emojiDataSet: readonly RawEmoji[] = data as readonly RawEmoji[];
export default emojiDataSet;
