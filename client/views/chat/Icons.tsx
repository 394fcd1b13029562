// Line icons of the chat views, drawn inline so they look the same on every system.
import type { ReactNode } from 'react';

export type ChatIconName =
  | 'reply'
  | 'react'
  | 'pin'
  | 'copy'
  | 'forward'
  | 'unread'
  | 'report'
  | 'edit'
  | 'delete'
  | 'file'
  | 'close'
  | 'details'
  | 'thread';

const PATHS: Record<ChatIconName, ReactNode> = {
  reply: <path d="M10 8 5 12l5 4M5 12h9a5 5 0 0 1 5 5v1" />,
  react: (
    <>
      <circle cx="12" cy="12" r="8" />
      <path d="M9 14.5a4 4 0 0 0 6 0M9.5 10h.01M14.5 10h.01" />
    </>
  ),
  pin: <path d="M9 4h6l-1 6 3 3H7l3-3-1-6zM12 13v7" />,
  copy: (
    <>
      <rect x="9" y="9" width="11" height="11" rx="2" />
      <path d="M5 15V6a2 2 0 0 1 2-2h8" />
    </>
  ),
  forward: <path d="m14 8 5 4-5 4M19 12h-9a5 5 0 0 0-5 5v1" />,
  unread: (
    <>
      <path d="M4 7h11M4 12h8M4 17h11" />
      <circle cx="18" cy="12" r="2.5" fill="currentColor" />
    </>
  ),
  report: <path d="M6 21V4M6 4h11l-2 4 2 4H6" />,
  edit: <path d="m15 5 4 4L9 19H5v-4L15 5z" />,
  delete: <path d="M5 7h14M10 7V5h4v2M7 7l1 13h8l1-13M10 11v6M14 11v6" />,
  file: (
    <>
      <path d="M7 3h7l5 5v13H7z" />
      <path d="M14 3v5h5" />
    </>
  ),
  close: <path d="M6 6l12 12M18 6 6 18" />,
  details: <path d="M6 12h.01M12 12h.01M18 12h.01" />,
  thread: (
    <>
      <path d="M5 5h14v9H11l-4 3v-3H5z" />
      <path d="M9 9h6" />
    </>
  ),
};

export function ChatIcon({ name, size = 18 }: { name: ChatIconName; size?: number }) {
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
      {PATHS[name]}
    </svg>
  );
}
