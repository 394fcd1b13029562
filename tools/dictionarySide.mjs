// Build plugin: one language's side of the dictionary tables. The tables hold every key in both
// languages side by side (`'key': [English, Turkish]`); a module imported with `?lang=en` or
// `?lang=tr` from client/i18n/dictionaries/ keeps only that language's entry of each pair (the
// other becomes null, so the bundle carries one language) and imports its sibling tables the same
// way. Shared by the client build and the unit tests.
const DICTIONARY_DIR = /\/client\/i18n\/dictionaries\/[^/?]+\.ts\?(?:.*&)?lang=(en|tr)(?:&|$)/;
const SIDES = { en: 0, tr: 1 };

/** Every node of an ESTree tree, depth first. */
function* nodesOf(node) {
  if (!node || typeof node.type !== 'string') return;
  yield node;
  for (const [key, value] of Object.entries(node)) {
    if (key === 'parent') continue;
    if (Array.isArray(value)) for (const child of value) yield* nodesOf(child);
    else if (value && typeof value === 'object') yield* nodesOf(value);
  }
}

const isDictionaryKey = (key) => key?.type === 'Literal' && typeof key.value === 'string' && key.value.includes('.');

/**
 * The module's code with only `lang`'s side of each pair and its relative imports asking for the
 * same side. Edits are made from the end so earlier offsets stay valid.
 */
export function keepSide(code, ast, lang) {
  const side = SIDES[lang];
  const edits = [];
  for (const node of nodesOf(ast)) {
    if (node.type === 'Property' && isDictionaryKey(node.key) && node.value.type === 'ArrayExpression' && node.value.elements.length === 2) {
      const dropped = node.value.elements[1 - side];
      edits.push({ start: dropped.start, end: dropped.end, text: 'null' });
    } else if ((node.type === 'ImportDeclaration' || node.type === 'ExportNamedDeclaration' || node.type === 'ExportAllDeclaration') && node.source && !node.importKind?.startsWith('type')) {
      const source = node.source.value;
      if (typeof source === 'string' && source.startsWith('./')) edits.push({ start: node.source.start, end: node.source.end, text: JSON.stringify(`${source}?lang=${lang}`) });
    }
  }
  edits.sort((a, b) => b.start - a.start);
  let out = code;
  for (const edit of edits) out = out.slice(0, edit.start) + edit.text + out.slice(edit.end);
  return out;
}

export function dictionarySide() {
  return {
    name: 'corvane-dictionary-side',
    enforce: 'post',
    transform(code, id) {
      const match = DICTIONARY_DIR.exec(id.replaceAll('\\', '/'));
      if (!match) return null;
      return { code: keepSide(code, this.parse(code), match[1]), map: null };
    },
  };
}
