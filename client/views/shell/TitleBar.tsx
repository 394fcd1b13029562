// The window's own title bar (the main window has no system decorations): the brand on the left,
// a drag region, and inside the desktop host the minimize, maximize/restore and close controls.
// Pressing the primary button on the brand or the drag region and moving at least 4 pixels starts
// a native window drag; a double-click toggles maximize. In a browser the bar is drawn without
// window controls.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import mark from '../../../assets/icons/corvane-mark.svg';
import {
  closeWindow,
  isDesktopHost,
  isWindowMaximized,
  minimizeWindow,
  onWindowResized,
  startWindowDragging,
  toggleMaximizeWindow,
} from '../../host';
import { useTranslation } from '../../i18n';

/** How far the pointer moves, on either axis, before a press becomes a window drag. */
export const DRAG_THRESHOLD_PX = 4;

export function TitleBar() {
  const { t } = useTranslation();
  const inHost = isDesktopHost();
  const [maximized, setMaximized] = useState(false);
  const press = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    if (!inHost) return;
    let disposed = false;
    let unlisten: (() => void) | null = null;
    void isWindowMaximized().then((value) => {
      if (!disposed) setMaximized(value);
    });
    onWindowResized((payload) => setMaximized(payload.maximized)).then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (failure) => console.warn('[app] window resize events are not available', failure),
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [inHost]);

  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      const start = press.current;
      if (!start) return;
      if ((event.buttons & 1) === 0) {
        press.current = null;
        return;
      }
      if (
        Math.abs(event.clientX - start.x) >= DRAG_THRESHOLD_PX ||
        Math.abs(event.clientY - start.y) >= DRAG_THRESHOLD_PX
      ) {
        press.current = null;
        void startWindowDragging();
      }
    };
    const onUp = () => {
      press.current = null;
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    window.addEventListener('blur', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      window.removeEventListener('blur', onUp);
    };
  }, []);

  const dragHandlers = {
    onMouseDown: (event: ReactMouseEvent) => {
      if (event.button !== 0) return;
      press.current = { x: event.clientX, y: event.clientY };
    },
    onDoubleClick: () => {
      press.current = null;
      void toggleMaximizeWindow();
    },
  };

  return (
    <header className={`title-bar${inHost ? ' is-desktop' : ''}`}>
      <div className="title-bar__brand" {...dragHandlers}>
        <img className="title-bar__mark" src={mark} alt="" draggable={false} />
        <span className="title-bar__name">Corvane</span>
      </div>
      <div className="title-bar__drag" data-testid="title-bar-drag" {...dragHandlers} />
      {inHost ? (
        <div className="title-bar__controls">
          <button
            type="button"
            className="title-bar__control"
            aria-label={t('app.titleBar.minimize')}
            title={t('app.titleBar.minimize')}
            onClick={() => void minimizeWindow()}
          >
            <svg viewBox="0 0 12 12" aria-hidden="true">
              <path d="M2 6h8" />
            </svg>
          </button>
          <button
            type="button"
            className="title-bar__control"
            aria-label={maximized ? t('app.titleBar.restore') : t('app.titleBar.maximize')}
            title={maximized ? t('app.titleBar.restore') : t('app.titleBar.maximize')}
            onClick={() => void toggleMaximizeWindow()}
          >
            {maximized ? (
              <svg viewBox="0 0 12 12" aria-hidden="true">
                <path d="M3.5 3.5V2h6.5v6.5H8.5M2 3.5h6.5V10H2z" />
              </svg>
            ) : (
              <svg viewBox="0 0 12 12" aria-hidden="true">
                <path d="M2 2h8v8H2z" />
              </svg>
            )}
          </button>
          <button
            type="button"
            className="title-bar__control is-close"
            aria-label={t('app.titleBar.close')}
            title={t('app.titleBar.close')}
            onClick={() => void closeWindow()}
          >
            <svg viewBox="0 0 12 12" aria-hidden="true">
              <path d="M2.5 2.5l7 7M9.5 2.5l-7 7" />
            </svg>
          </button>
        </div>
      ) : null}
    </header>
  );
}
