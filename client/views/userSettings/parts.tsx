// Building blocks shared by the settings tabs: the tab header, a titled section and a switch row.
import { useId, type ReactNode } from 'react';

export function TabHeader({ kicker, title, subtitle }: { kicker: ReactNode; title: ReactNode; subtitle?: ReactNode }) {
  return (
    <div className="settings-tab__header">
      <span className="ui-kicker settings-tab__kicker">{kicker}</span>
      <h2 className="settings-tab__title">{title}</h2>
      {subtitle ? <p className="settings-tab__subtitle">{subtitle}</p> : null}
    </div>
  );
}

export function SettingsSection({
  title,
  subtitle,
  aside,
  children,
  className,
}: {
  title: ReactNode;
  subtitle?: ReactNode;
  /** Shown beside the title (a count chip, a button). */
  aside?: ReactNode;
  children?: ReactNode;
  className?: string;
}) {
  const headingId = useId();
  return (
    <section
      className={['ui-card settings-section', className ?? ''].filter(Boolean).join(' ')}
      aria-labelledby={headingId}
    >
      <div className="settings-section__head">
        <div className="settings-section__titles">
          <h3 id={headingId} className="settings-section__title">
            {title}
          </h3>
          {subtitle ? <p className="settings-section__subtitle">{subtitle}</p> : null}
        </div>
        {aside}
      </div>
      {children}
    </section>
  );
}

/** A labelled on/off switch (role "switch"), with an optional description under the label. */
export function SwitchRow({
  label,
  description,
  checked,
  disabled,
  onToggle,
}: {
  label: ReactNode;
  description?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onToggle: () => void;
}) {
  const labelId = useId();
  const descriptionId = useId();
  return (
    <div className={`settings-switch-row${disabled ? ' is-disabled' : ''}`}>
      <div className="settings-switch-row__text">
        <span id={labelId} className="settings-switch-row__label">
          {label}
        </span>
        {description ? (
          <span id={descriptionId} className="settings-switch-row__description">
            {description}
          </span>
        ) : null}
      </div>
      <button
        type="button"
        role="switch"
        className={`settings-switch${checked ? ' is-on' : ''}`}
        aria-checked={checked}
        aria-labelledby={labelId}
        aria-describedby={description ? descriptionId : undefined}
        disabled={disabled}
        onClick={onToggle}
      >
        <span className="settings-switch__thumb" aria-hidden="true" />
      </button>
    </div>
  );
}
