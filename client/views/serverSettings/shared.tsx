// Pieces every server settings section shares: the section's context, its header, chips, the
// failure toast and a single-flight runner for one request per user action.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import type { CategoryRecord, ChannelRecord, MemberRecord, RoleRecord, ServerRecord } from '../../api/types';
import { describeUploadFailure } from '../../transfers/upload';
import { toast } from '../../stores/toastStore';

/** A role as the settings read it: the service also says which one is the default role. */
export type SettingsRole = RoleRecord & { isSystemDefault?: boolean };

export interface SectionContext {
  server: ServerRecord;
  userId: string | null;
  /** The signed-in user's member record in the server, when loaded. */
  me: MemberRecord | null;
  roles: SettingsRole[];
  members: MemberRecord[];
  channels: ChannelRecord[];
  categories: CategoryRecord[];
  /** Reloads the server's structure into the store. */
  refresh: () => Promise<void>;
  /** Stores a server record the service answered. */
  onServerUpdated: (server: ServerRecord) => void;
  /** Closes the window at once (after a save; the user's own close asks about unsaved edits). */
  onClose: () => void;
  /** A section tells whether it holds edits not saved yet, so leaving it asks first. */
  setUnsaved: (unsaved: boolean) => void;
}

export function SectionHeader({
  kicker,
  title,
  body,
  aside,
}: {
  kicker: string;
  title: string;
  body: string;
  aside?: ReactNode;
}) {
  return (
    <div className="ss-section__header">
      <div>
        <span className="ui-kicker ss-section__kicker">{kicker}</span>
        <h2 className="ss-section__title">{title}</h2>
        <p className="ss-section__body">{body}</p>
      </div>
      {aside ? <div className="ss-section__aside">{aside}</div> : null}
    </div>
  );
}

export function Card({
  title,
  body,
  chip,
  children,
  className,
}: {
  title?: string;
  body?: string;
  chip?: ReactNode;
  children?: ReactNode;
  className?: string;
}) {
  return (
    <section className={['ui-card', 'ss-card', className ?? ''].filter(Boolean).join(' ')}>
      {title ? (
        <div className="ss-card__header">
          <div>
            <h3 className="ss-card__title">{title}</h3>
            {body ? <p className="ss-card__body">{body}</p> : null}
          </div>
          {chip}
        </div>
      ) : null}
      {children}
    </section>
  );
}

export function Chip({
  children,
  tone = 'muted',
  className,
}: {
  children: ReactNode;
  tone?: 'muted' | 'accent' | 'danger' | 'success';
  className?: string;
}) {
  return (
    <span className={['ui-tag', 'ss-chip', `is-${tone}`, className ?? ''].filter(Boolean).join(' ')}>{children}</span>
  );
}

/** Shows a failure as an error toast: the service's reason, or the action's fallback. */
export function reportFailure(error: unknown, fallbackKey: string): void {
  toast.error(describeUploadFailure(error, fallbackKey));
}

/**
 * One request at a time per key: `run(key, task)` ignores a second press while the first runs;
 * `busy(key)` tells the view which button shows its busy label.
 */
export function useBusy() {
  const running = useRef(new Set<string>());
  const [, setVersion] = useState(0);
  const run = useCallback(async (key: string, task: () => Promise<void>) => {
    if (running.current.has(key)) return;
    running.current.add(key);
    setVersion((v) => v + 1);
    try {
      await task();
    } finally {
      running.current.delete(key);
      setVersion((v) => v + 1);
    }
  }, []);
  const busy = useCallback((key: string) => running.current.has(key), []);
  const any = running.current.size > 0;
  return { run, busy, any };
}

/** A text for a list of the service's records: a field as text, or null. */
export function textField(record: object, ...names: string[]): string | null {
  for (const name of names) {
    const value = name
      .split('.')
      .reduce<unknown>(
        (current, part) =>
          current && typeof current === 'object' ? (current as Record<string, unknown>)[part] : undefined,
        record,
      );
    if (typeof value === 'string' && value !== '') return value;
  }
  return null;
}

/** A labelled switch with an optional explanation under its title. */
export function Toggle({
  title,
  body,
  checked,
  disabled,
  onChange,
}: {
  title: string;
  body?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <label className={`ss-toggle${disabled ? ' is-disabled' : ''}`}>
      <span className="ss-toggle__text">
        <span className="ss-toggle__title">{title}</span>
        {body ? <span className="ss-toggle__body">{body}</span> : null}
      </span>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
    </label>
  );
}
