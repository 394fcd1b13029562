import { describe, expect, it } from 'vitest';
import { parseFormatted, type BlockNode, type InlineNode, MAX_SPAN_DEPTH } from './formatting';

const TAG = { strong: 'b', em: 'i', strongEm: 'bi', strike: 's', spoiler: 'sp' } as const;

// A compact picture of the tree: spans as <b>…</b>, code as `…`, links as [url], mentions as {@…}.
function inline(nodes: InlineNode[]): string {
  return nodes
    .map((node) => {
      switch (node.kind) {
        case 'text':
          return node.text;
        case 'code':
          return '<code>' + node.text + '</code>';
        case 'link':
          return '[' + node.url + ']';
        case 'user':
          return '{@user}';
        case 'role':
          return '{@role}';
        case 'broadcast':
          return '{' + node.text + '}';
        default:
          return `<${TAG[node.kind]}>${inline(node.children)}</${TAG[node.kind]}>`;
      }
    })
    .join('');
}

function picture(blocks: BlockNode[]): string {
  return blocks
    .map((block) => {
      if (block.kind === 'codeblock') return `<pre ${block.language}>${block.text}</pre>`;
      if (block.kind === 'quote') return `<q>${inline(block.children)}</q>`;
      return inline(block.children);
    })
    .join('¶');
}

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';

describe('message formatting', () => {
  it.each([
    // plain text and whitespace stay as typed
    ['plain words', 'plain words'],
    ['  two\n\n\n  lines  ', '  two\n\n\n  lines  '],
    // the marks
    ['**bold** and *it* and _it_', '<b>bold</b> and <i>it</i> and <i>it</i>'],
    ['***both*** ~~gone~~ ||secret||', '<bi>both</bi> <s>gone</s> <sp>secret</sp>'],
    ['`a *not* b`', '<code>a *not* b</code>'],
    ['``has ` tick``', '<code>has ` tick</code>'],
    ['**bold _inner_ end**', '<b>bold <i>inner</i> end</b>'],
    ['||**loud** secret||', '<sp><b>loud</b> secret</sp>'],
    // not marks
    ['snake_case_name and 2 * 3 * 4', 'snake_case_name and 2 * 3 * 4'],
    ['a ** b ** c', 'a ** b ** c'],
    ['~single~ and |one| and ~~~three~~~', '~single~ and |one| and ~~~three~~~'],
    ['****', '****'],
    ['\\*literal\\* and \\`tick\\`', '*literal* and `tick`'],
    ['C:\\Users\\me', 'C:\\Users\\me'],
    // unclosed and crossing marks stay literal
    ['**open', '**open'],
    ['`open code', '`open code'],
    ['**a _b** c_', '<b>a _b</b> c_'],
    ['||never closed **bold**', '||never closed <b>bold</b>'],
    // html and script never become markup
    ['<b>hi</b> <img src=x onerror=alert(1)>', '<b>hi</b> <img src=x onerror=alert(1)>'],
    ['[click](javascript:alert(1))', '[click](javascript:alert(1))'],
    ['javascript:alert(1) **x**', 'javascript:alert(1) <b>x</b>'],
    // mentions, links and broadcasts keep their rules inside and around marks
    [`**<@${ID}>** and <@&${ID}>`, '<b>{@user}</b> and {@role}'],
    ['**https://example.com/a_b**.', '<b>[https://example.com/a_b]</b>.'],
    ['_https://example.com/x_', '<i>[https://example.com/x]</i>'],
    ['see (https://example.com/wiki/A_(b)).', 'see ([https://example.com/wiki/A_(b)]).'],
    ['`https://example.com` **@here**', '<code>https://example.com</code> <b>{@here}</b>'],
    ['mail@everyone.org @everyone', 'mail@everyone.org {@everyone}'],
    // blocks
    ['> quoted **bold**\n> second\nafter', '<q>quoted <b>bold</b>\nsecond</q>¶after'],
    ['>_< not a quote', '>_< not a quote'],
    [
      'before\n```ts\nconst a = **b**;\n<@' + ID + '>\n```\nafter',
      'before¶<pre ts>const a = **b**;\n<@' + ID + '></pre>¶after',
    ],
    ['```\nlast line```', '<pre >last line</pre>'],
    ['```js\nnever closed', '```js\nnever closed'],
    ['```one line```', '<code>one line</code>'],
  ])('%j', (content, expected) => {
    expect(picture(parseFormatted(content))).toBe(expected);
  });

  it('stops nesting at a fixed depth and keeps the deeper marks as text', () => {
    // "**o0 **o1 … c1** c0**": ten spans, one inside the other
    const levels = Array.from({ length: 10 }, (_, k) => k);
    const content =
      levels.map((k) => `**o${k} `).join('') +
      levels
        .reverse()
        .map((k) => `c${k}**`)
        .join(' ');
    const text = picture(parseFormatted(content));
    expect(text.match(/<b>/g)).toHaveLength(MAX_SPAN_DEPTH);
    expect(text).toContain('**o9 c9**');
  });

  it('reads hostile input of 100 000 characters in linear time', () => {
    // Each of these makes a naive backtracking or rescanning parser quadratic or worse.
    const hostile = [
      '*a '.repeat(33_000),
      '**'.repeat(50_000),
      '`'.repeat(1) + 'x``'.repeat(33_000),
      'http://['.repeat(12_500),
      '_a'.repeat(50_000),
      '```\n'.repeat(25_000),
      '> ||'.repeat(25_000),
      '**a '.repeat(25_000) + 'b**'.repeat(25_000),
    ];
    // Quadratic behaviour on these takes minutes and runs into the test's time-out.
    for (const content of hostile) {
      const blocks = parseFormatted(content);
      expect(picture(blocks).length).toBeGreaterThan(0);
    }
  });

  it('keeps every character of unformatted text', () => {
    const content = 'a <b> & "c" \u202e \u0000 https://x.y?q=<z> 😀 ' + '\\';
    expect(picture(parseFormatted(content))).toBe('a <b> & "c" \u202e \u0000 [https://x.y?q=]<z> 😀 \\');
  });
});
