// The private note about a person, as the popout and the profile panel edit it: loaded when the
// view opens, saved when the field loses focus and before the view closes, only when it changed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { userApi } from '../../api';
import { describeApiError } from '../../session/describeApiError';
import { toast } from '../../stores/toastStore';

export const NOTE_MAX_LENGTH = 512;

export interface MemberNote {
  value: string;
  setValue(value: string): void;
  loading: boolean;
  saving: boolean;
  /** Saves the field when it differs from the last saved text; resolves once no save runs. */
  save(): Promise<void>;
}

/**
 * `userId` null means no note is shown. `preload` lets a caller that fetches the note together
 * with other data hand over its answer instead of a second request.
 */
export function useMemberNote(
  userId: string | null,
  saveFailedKey: string,
  preload?: Promise<{ content?: string } | null>,
): MemberNote {
  const [value, setValueState] = useState('');
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const valueRef = useRef('');
  const savedRef = useRef('');
  const pending = useRef<Promise<void> | null>(null);
  const edited = useRef(false);

  const setValue = useCallback((next: string) => {
    edited.current = true;
    valueRef.current = next;
    setValueState(next);
  }, []);

  useEffect(() => {
    valueRef.current = '';
    savedRef.current = '';
    edited.current = false;
    setValueState('');
    if (!userId) return;
    let live = true;
    setLoading(true);
    (preload ?? userApi.getNote(userId))
      .then((note) => {
        if (!live) return;
        const content = typeof note?.content === 'string' ? note.content : '';
        savedRef.current = content;
        // Text typed while the note was loading wins over the loaded one.
        if (!edited.current) {
          valueRef.current = content;
          setValueState(content);
        }
      })
      .catch(() => {
        // A note that cannot be loaded starts empty.
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [userId, preload]);

  const saveOnce = useCallback(async () => {
    if (!userId) return;
    const text = valueRef.current;
    if (text === savedRef.current) return;
    setSaving(true);
    try {
      const answer = await userApi.saveNote(userId, text);
      const content = typeof answer?.content === 'string' ? answer.content : '';
      savedRef.current = content;
      // The saved (trimmed) text replaces the field unless something new was typed meanwhile.
      if (valueRef.current === text) {
        valueRef.current = content;
        setValueState(content);
      }
    } catch (failure) {
      toast.error(describeApiError(failure, saveFailedKey));
      valueRef.current = savedRef.current;
      setValueState(savedRef.current);
    } finally {
      setSaving(false);
    }
  }, [userId, saveFailedKey]);

  const save = useCallback(async () => {
    // One save at a time: a later request waits for the running one, then saves what is left.
    while (pending.current) await pending.current;
    const run = saveOnce();
    pending.current = run;
    try {
      await run;
    } finally {
      pending.current = null;
    }
  }, [saveOnce]);

  return { value, setValue, loading, saving, save };
}
