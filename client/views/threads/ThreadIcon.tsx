// The thread symbol of the channel header, the strip and the thread badge.
export function ThreadIcon({ size = 18 }: { size?: number }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d="M5 5h14v9H11l-4 3v-3H5z" />
      <path d="M9 9h6" />
    </svg>
  );
}
