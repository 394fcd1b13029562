// Copying text to the clipboard, with the short "Copied" feedback buttons show after it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n';
import { toast } from '../../stores/toastStore';

/** How long a button reads "Copied" after a copy. */
export const COPIED_FEEDBACK_MS = 2000;

/** Puts the text on the clipboard; older engines take the copy command on a hidden text area. */
export async function copyText(text: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    await navigator.clipboard.writeText(text);
    return;
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  try {
    if (!document.execCommand('copy')) throw new Error('copy refused');
  } finally {
    area.remove();
  }
}

const toastCopyFailure = () => toast.error(translate('chat.copyFailed'));

/**
 * Copies a text and remembers for two seconds which button did it (`copied` holds its id). A copy
 * the engine refuses calls `onFailure` (an error toast unless given) and resolves with false.
 */
export function useCopied(
  onFailure: () => void = toastCopyFailure,
): [string | null, (id: string, text: string) => Promise<boolean>] {
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const failure = useRef(onFailure);
  failure.current = onFailure;
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = useCallback(async (id: string, text: string) => {
    try {
      await copyText(text);
    } catch {
      failure.current();
      return false;
    }
    setCopied(id);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(null), COPIED_FEEDBACK_MS);
    return true;
  }, []);
  return [copied, copy];
}
