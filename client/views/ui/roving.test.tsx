import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useRef, useState } from 'react';
import { useRovingFocus } from './roving';

afterEach(cleanup);

function List({ onOpen, onMenu }: { onOpen: (name: string) => void; onMenu: (x: number, y: number) => void }) {
  const ref = useRef<HTMLUListElement>(null);
  const [extra, setExtra] = useState(false);
  const onKeyDown = useRovingFocus(ref, { items: '.item' });
  return (
    <>
      <button onClick={() => setExtra(true)}>add</button>
      <ul ref={ref} onKeyDown={onKeyDown}>
        <li>
          <button className="item" onClick={() => onOpen('general')}>
            general
          </button>
        </li>
        <li>
          <button className="item" aria-current="page" onClick={() => onOpen('random')}>
            random
          </button>
        </li>
        <li>
          <button className="item" disabled>
            archived
          </button>
        </li>
        <li>
          <div
            className="item"
            role="button"
            onClick={() => onOpen('deniz')}
            onContextMenu={(event) => onMenu(event.clientX, event.clientY)}
          >
            deniz
          </div>
        </li>
        {extra ? (
          <li>
            <button className="item">later</button>
          </li>
        ) : null}
      </ul>
    </>
  );
}

const stops = () =>
  Array.from(document.querySelectorAll('.item'))
    .filter((item) => item.getAttribute('tabindex') === '0')
    .map((item) => item.textContent);

describe('useRovingFocus', () => {
  it('keeps one tab stop on the selected item, moves it with the arrows, Home and End, and skips disabled items', async () => {
    render(<List onOpen={() => {}} onMenu={() => {}} />);
    expect(stops()).toEqual(['random']);

    screen.getByText('random').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('deniz');
    expect(stops()).toEqual(['deniz']);
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('deniz');
    fireEvent.keyDown(document.activeElement!, { key: 'Home' });
    expect(document.activeElement?.textContent).toBe('general');
    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(document.activeElement?.textContent).toBe('deniz');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toBe('random');
    // Modified arrows belong to the item (reordering): focus stays.
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown', altKey: true, shiftKey: true });
    expect(document.activeElement?.textContent).toBe('random');

    // Once focus leaves, the stop returns to the selected item; items added later are no stops.
    screen.getByText('add').focus();
    fireEvent.click(screen.getByText('add'));
    await waitFor(() => expect(screen.getByText('later').getAttribute('tabindex')).toBe('-1'));
    expect(stops()).toEqual(['random']);
  });

  it('activates a non-button item with Enter and Space and opens its context menu with the menu key or Shift+F10', () => {
    const onOpen = vi.fn();
    const onMenu = vi.fn();
    render(<List onOpen={onOpen} onMenu={onMenu} />);
    const deniz = screen.getByText('deniz');
    deniz.focus();
    fireEvent.keyDown(deniz, { key: 'Enter' });
    fireEvent.keyDown(deniz, { key: ' ' });
    expect(onOpen.mock.calls).toEqual([['deniz'], ['deniz']]);
    fireEvent.keyDown(deniz, { key: 'ContextMenu' });
    fireEvent.keyDown(deniz, { key: 'F10', shiftKey: true });
    fireEvent.keyDown(deniz, { key: 'F10' });
    expect(onMenu).toHaveBeenCalledTimes(2);
  });
});

function Messages() {
  const ref = useRef<HTMLDivElement>(null);
  const onKeyDown = useRovingFocus(ref, { items: '.row', start: 'last', innerStops: true });
  return (
    <div ref={ref} onKeyDown={onKeyDown}>
      {['one', 'two', 'three'].map((name) => (
        <div key={name} className="row" data-name={name}>
          {name}
          <button>{`react to ${name}`}</button>
          <a href="#x" tabIndex={0}>{`link in ${name}`}</a>
        </div>
      ))}
    </div>
  );
}

describe('useRovingFocus over items with controls', () => {
  it('starts at the last item and keeps only the controls of the item holding the stop in the Tab order', () => {
    render(<Messages />);
    const inOrder = () =>
      Array.from(document.querySelectorAll<HTMLElement>('.row, .row button, .row a'))
        .filter((element) => element.getAttribute('tabindex') !== '-1')
        .map((element) => element.dataset.name ?? element.textContent);
    expect(inOrder()).toEqual(['three', 'react to three', 'link in three']);
    const first = document.querySelector<HTMLElement>('[data-name="three"]')!;
    first.focus();
    fireEvent.keyDown(first, { key: 'Home' });
    expect(inOrder()).toEqual(['one', 'react to one', 'link in one']);
    // A control's own tabindex comes back as it was.
    expect(screen.getByText('link in one').getAttribute('tabindex')).toBe('0');
    expect(screen.getByText('react to one').hasAttribute('tabindex')).toBe(false);
  });
});
