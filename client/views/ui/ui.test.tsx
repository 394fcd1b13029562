import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { Badge, badgeText } from './Badge';
import { Avatar, initialsOf } from './Avatar';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { Dialog } from './Dialog';
import { ContextMenu, placeMenu, type MenuEntry } from './ContextMenu';

afterEach(cleanup);

describe('badgeText and initialsOf', () => {
  it.each([
    [0, null],
    [-3, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [Number.NaN, null],
  ])('count %s shows %s', (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it('renders no badge at zero', () => {
    const { container } = render(<Badge count={0} />);
    expect(container.innerHTML).toBe('');
  });

  it.each([
    ['Night Owls Club', 'NO'],
    ['  gece   kuşları ', 'GK'],
    ['ışık', 'I'],
    ['', '?'],
  ])('initials of %j are %s', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});

describe('the presence badge of an avatar', () => {
  afterEach(() => usePreferencesStore.getState().setLocalePreference('en'));

  it.each([
    ['en', 'online', 'Online'],
    ['en', 'idle', 'Away'],
    ['en', 'dnd', 'Do not disturb'],
    ['en', 'offline', 'Offline'],
    ['tr', 'online', 'Çevrimiçi'],
    ['tr', 'dnd', 'Rahatsız etmeyin'],
    ['tr', 'invisible', 'Görünmez'],
  ] as const)('in %s, %s is named %j and drawn with its own shape class', (language, status, name) => {
    usePreferencesStore.getState().setLocalePreference(language);
    render(<Avatar name="Mert Kaya" status={status} />);
    const badge = screen.getByRole('img', { name });
    expect(badge.className).toBe(`ui-avatar__status is-${status}`);
  });
});

function DialogHarness({ onClose }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>opener</button>
      <Dialog
        open={open}
        onClose={() => {
          onClose?.();
          setOpen(false);
        }}
        title="Title"
      >
        <a>no address</a>
        <button disabled>disabled</button>
        <input aria-label="first" />
        <button tabIndex={-1}>skipped</button>
        <button>last</button>
      </Dialog>
    </>
  );
}

describe('Dialog focus handling', () => {
  it('focuses the first focusable element, wraps Tab both ways, closes on Escape and gives focus back', () => {
    const onClose = vi.fn();
    render(<DialogHarness onClose={onClose} />);
    const opener = screen.getByText('opener');
    opener.focus();
    fireEvent.click(opener);
    const first = screen.getByLabelText('first');
    const last = screen.getByText('last');
    expect(document.activeElement).toBe(first);

    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);

    fireEvent.keyDown(last, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('still closes on Escape, innermost dialog first, after the focused element went away', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    render(
      <>
        <Dialog open onClose={outer} title="Outer">
          <button>outer button</button>
        </Dialog>
        <Dialog open onClose={inner} title="Inner">
          <button>inner button</button>
        </Dialog>
      </>,
    );
    (document.activeElement as HTMLElement).blur();
    expect(document.activeElement).toBe(document.body);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
  });

  it('focuses the dialog itself when nothing inside can take focus, and a backdrop press closes it unless locked', () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <Dialog open onClose={onClose} title="Empty" locked>
        <p>text only</p>
      </Dialog>,
    );
    const dialog = screen.getByRole('dialog');
    expect(document.activeElement).toBe(dialog);
    const backdrop = dialog.parentElement!;
    fireEvent.mouseDown(backdrop);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();

    rerender(
      <Dialog open onClose={onClose} title="Empty">
        <p>text only</p>
      </Dialog>,
    );
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('ContextMenu', () => {
  const chosen: string[] = [];
  const entries = (): MenuEntry[] => [
    { id: 'a', label: 'Alpha', onSelect: () => chosen.push('a') },
    { id: 'b', label: 'Beta', disabled: true },
    { kind: 'separator', id: 's' },
    {
      id: 'c',
      label: 'Gamma',
      submenu: [
        { id: 'c1', label: 'Gamma one', onSelect: () => chosen.push('c1') },
        { id: 'c2', label: 'Gamma two', onSelect: () => chosen.push('c2') },
      ],
    },
  ];

  it('walks the enabled items with the arrow keys, opens a submenu with ArrowRight and returns with ArrowLeft', () => {
    chosen.length = 0;
    const onClose = vi.fn();
    render(<ContextMenu x={10} y={10} entries={entries()} onClose={onClose} label="Menu" />);
    const alpha = screen.getByRole('menuitem', { name: 'Alpha' });
    expect(document.activeElement).toBe(alpha);
    fireEvent.keyDown(alpha, { key: 'ArrowDown' });
    const gamma = screen.getByRole('menuitem', { name: /Gamma/ });
    expect(document.activeElement).toBe(gamma);
    fireEvent.keyDown(gamma, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(alpha);
    fireEvent.keyDown(alpha, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(gamma);

    fireEvent.keyDown(gamma, { key: 'ArrowRight' });
    const one = screen.getByRole('menuitem', { name: 'Gamma one' });
    expect(document.activeElement).toBe(one);
    fireEvent.keyDown(one, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Gamma two' }));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    expect(screen.queryByRole('menuitem', { name: 'Gamma one' })).toBeNull();
    expect(document.activeElement).toBe(gamma);
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(gamma);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Gamma two' }));
    expect(chosen).toEqual(['c2']);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a press outside', () => fireEvent.mouseDown(document.body)],
    ['Escape', () => fireEvent.keyDown(document.activeElement!, { key: 'Escape' })],
    ['a window resize', () => fireEvent(window, new Event('resize'))],
    ['a window blur', () => fireEvent(window, new Event('blur'))],
  ])('closes on %s', (_name, act) => {
    const onClose = vi.fn();
    render(<ContextMenu x={10} y={10} entries={entries()} onClose={onClose} label="Menu" />);
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Alpha' }));
    expect(onClose).not.toHaveBeenCalled();
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stays at the pointer but keeps its distance from the right and bottom edges', () => {
    const viewport = { width: 1000, height: 700 };
    expect(placeMenu(100, 100, viewport, { right: 212, bottom: 96 })).toEqual({ left: 100, top: 100 });
    expect(placeMenu(950, 690, viewport, { right: 212, bottom: 96 })).toEqual({ left: 788, top: 604 });
    expect(placeMenu(50, 50, { width: 100, height: 60 }, { right: 212, bottom: 96 })).toEqual({ left: 0, top: 0 });
  });
});

describe('Tooltip', () => {
  it('shows on hover beside its child, hides on a press, and describes the child', async () => {
    const { Tooltip, tooltipPoint } = await import('./Tooltip');
    render(
      <Tooltip text="Add server" side="right">
        <button>+</button>
      </Tooltip>,
    );
    const button = screen.getByRole('button', { name: '+' });
    const description = document.getElementById(button.getAttribute('aria-describedby') ?? '');
    expect(description?.textContent).toBe('Add server');
    const tip = document.querySelector('.ui-tooltip')!;
    expect(tip.getAttribute('aria-hidden')).toBe('true');
    expect(tip.className).not.toContain('is-shown');
    fireEvent.mouseEnter(button.parentElement!);
    expect(tip.className).toContain('is-shown');
    fireEvent.mouseDown(button);
    expect(tip.className).not.toContain('is-shown');
    expect(tooltipPoint({ left: 10, top: 20, width: 48, height: 40 }, 'right')).toEqual({ x: 68, y: 40 });
    expect(tooltipPoint({ left: 10, top: 20, width: 48, height: 40 }, 'top')).toEqual({ x: 34, y: 10 });
  });
});
