// Small pieces the home columns share: the compact search field and a list of people with the
// line shown when it is empty.
import type { ReactNode } from 'react';

/** The compact search field above a home list. */
export function HomeSearchInput({
  placeholder,
  label,
  value,
  maxLength,
  onChange,
}: {
  placeholder: string;
  label: string;
  value: string;
  maxLength?: number;
  onChange: (value: string) => void;
}) {
  return (
    <input
      type="search"
      className="ui-field__input ui-field__input--small home-search"
      placeholder={placeholder}
      aria-label={label}
      value={value}
      maxLength={maxLength}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

/** A list of people, or the line that says there is nobody. */
export function PersonList<T>({
  items,
  empty,
  renderItem,
}: {
  items: readonly T[];
  empty: string;
  renderItem: (item: T) => ReactNode;
}) {
  if (items.length === 0) return <p className="home-empty-line">{empty}</p>;
  return <ul className="person-list">{items.map(renderItem)}</ul>;
}
