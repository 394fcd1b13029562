// The title bar inside the desktop host (a small stand-in for the host's bridge) and in a browser.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { TitleBar } from './TitleBar';

usePreferencesStore.getState().setLocalePreference('en');

function installHost(maximized: boolean) {
  const calls: string[] = [];
  const listeners = new Map<string, (event: { event: string; payload: unknown }) => void>();
  window.corvane = {
    invoke: vi.fn(async (name: string) => {
      calls.push(name);
      return name === 'window.isMaximized' ? maximized : null;
    }),
    listen: vi.fn(async (event: string, handler: (event: { event: string; payload: unknown }) => void) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    }),
  };
  return { calls, emit: (event: string, payload: unknown) => listeners.get(event)?.({ event, payload }) };
}

afterEach(() => {
  cleanup();
  delete window.corvane;
});

describe('TitleBar', () => {
  it('shows no window controls in a browser', () => {
    render(<TitleBar />);
    expect(screen.getByText('Corvane')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Küçült' })).toBeNull();
  });

  it('offers minimize, maximize or restore and close inside the host, following resize events', async () => {
    const host = installHost(true);
    render(<TitleBar />);
    await screen.findByRole('button', { name: 'Eski boyuta getir' });
    act(() => host.emit('window://resized', { width: 800, height: 600, maximized: false }));
    fireEvent.click(screen.getByRole('button', { name: 'Büyüt' }));
    fireEvent.click(screen.getByRole('button', { name: 'Küçült' }));
    fireEvent.click(screen.getByRole('button', { name: 'Kapat' }));
    await waitFor(() =>
      expect(host.calls).toEqual(['window.isMaximized', 'window.toggleMaximize', 'window.minimize', 'window.close']),
    );
  });

  it('starts a window drag only after the pointer moved 4 pixels with the primary button held; a double-click toggles maximize', async () => {
    const host = installHost(false);
    render(<TitleBar />);
    await screen.findByRole('button', { name: 'Büyüt' });
    const drag = screen.getByTestId('title-bar-drag');

    fireEvent.mouseDown(drag, { button: 2, clientX: 100, clientY: 10 });
    fireEvent.mouseMove(window, { buttons: 2, clientX: 120, clientY: 10 });
    fireEvent.mouseDown(drag, { button: 0, clientX: 100, clientY: 10 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 103, clientY: 13 });
    expect(host.calls).not.toContain('window.startDragging');
    fireEvent.mouseMove(window, { buttons: 1, clientX: 100, clientY: 14 });
    await waitFor(() => expect(host.calls.filter((name) => name === 'window.startDragging')).toHaveLength(1));
    fireEvent.mouseMove(window, { buttons: 1, clientX: 140, clientY: 40 });
    fireEvent.mouseUp(window);

    fireEvent.mouseDown(screen.getByText('Corvane'), { button: 0, clientX: 20, clientY: 10 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { buttons: 0, clientX: 60, clientY: 10 });
    fireEvent.doubleClick(screen.getByText('Corvane'));
    await waitFor(() => expect(host.calls.filter((name) => name === 'window.toggleMaximize')).toHaveLength(1));
    expect(host.calls.filter((name) => name === 'window.startDragging')).toHaveLength(1);
  });
});
