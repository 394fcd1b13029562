// Creating a server (empty, or from one of the service's built-in templates) or joining one with
// an invite code or link.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { inviteApi, serverApi, templateApi } from '../../api';
import type { ServerRecord, Template } from '../../api/types';
import { hasTranslation, translate, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { Button, Dialog, TextField } from '../ui';
import { isServerRecord, openJoinedServer } from './navigation';

export const SERVER_NAME_MAX = 100;

/**
 * The invite code in what the user pasted: after `invite/` (any case) the segment up to the next
 * `/`, `?` or `#`; otherwise the trimmed text.
 */
export function extractInviteCode(text: string): string {
  const match = /invite\/([^/?#]+)/i.exec(text);
  if (match) return match[1].trim();
  return text.trim();
}

type Tab = 'create' | 'join';

/**
 * A built-in template's name or description in the interface language; one the dictionaries do not
 * know (a template added to the service later) shows as the service wrote it.
 */
export function templateText(
  entry: Pick<Template, 'code' | 'name' | 'description'>,
  field: 'name' | 'description',
): string {
  const key =
    field === 'name' ? `createServer.template.${entry.code}` : `createServer.template.${entry.code}.description`;
  return hasTranslation(key) ? translate(key) : entry[field];
}

export function CreateJoinDialog({ onClose, initialTab = 'create' }: { onClose: () => void; initialTab?: Tab }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>(initialTab);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [code, setCode] = useState('');
  const [templates, setTemplates] = useState<Template[]>([]);
  const [template, setTemplate] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const codeField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let alive = true;
    void templateApi.listBuiltIn().then((list) => {
      if (alive) setTemplates(list);
    });
    return () => {
      alive = false;
    };
  }, []);

  const switchTab = (next: Tab) => {
    if (busy || next === tab) return;
    setTab(next);
    setError(null);
    setTimeout(() => (next === 'create' ? nameField : codeField).current?.focus(), 0);
  };

  const create = async () => {
    const trimmed = name.trim();
    if (trimmed === '' || busy) return;
    setBusy(true);
    setError(null);
    try {
      let created: ServerRecord | undefined;
      if (template) {
        const known = new Set(useServerStore.getState().servers.map((server) => server.id));
        await templateApi.apply(template, trimmed);
        const servers: unknown = await serverApi.getAll();
        if (!Array.isArray(servers)) throw new Error('the server list answer is not a list');
        const list = servers.filter(isServerRecord);
        useServerStore.getState().setServers(list);
        created = list.find((server) => !known.has(server.id));
      } else {
        const answer = await serverApi.create(trimmed);
        if (!isServerRecord(answer)) throw new Error('the create answer holds no server');
        created = answer;
      }
      onClose();
      // The new server opens, as a joined one does.
      if (created) await openJoinedServer(created);
    } catch (failure) {
      setError(describeApiError(failure, 'createServer.error.generic'));
      setBusy(false);
    }
  };

  const join = async () => {
    const invite = extractInviteCode(code);
    if (invite === '' || busy) return;
    setBusy(true);
    setError(null);
    let server;
    try {
      server = await inviteApi.join(invite);
      if (!isServerRecord(server)) throw new Error('the join answer holds no server');
    } catch (failure) {
      setError(describeApiError(failure, 'createServer.error.invalidInvite'));
      setBusy(false);
      return;
    }
    onClose();
    await openJoinedServer(server);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void (tab === 'create' ? create() : join());
  };

  const canSubmit = tab === 'create' ? name.trim() !== '' : extractInviteCode(code) !== '';

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      className="create-join-dialog"
      kicker={t(tab === 'create' ? 'createServer.modal.createKicker' : 'createServer.modal.joinKicker')}
      title={t(tab === 'create' ? 'createServer.modal.createTitle' : 'createServer.modal.joinTitle')}
      description={t(tab === 'create' ? 'createServer.modal.createBody' : 'createServer.modal.joinBody')}
      initialFocus={tab === 'create' ? nameField : codeField}
    >
      <div className="segmented" role="tablist" aria-label={t('serverSidebar.addServer')}>
        {(['create', 'join'] as const).map((value) => (
          <button
            key={value}
            type="button"
            role="tab"
            aria-selected={tab === value}
            className={`segmented__option${tab === value ? ' is-active' : ''}`}
            onClick={() => switchTab(value)}
          >
            {t(value === 'create' ? 'createServer.modal.tabCreate' : 'createServer.modal.tabJoin')}
          </button>
        ))}
      </div>
      <form className="create-join-dialog__form" onSubmit={submit} noValidate>
        {tab === 'create' ? (
          <>
            <TextField
              ref={nameField}
              label={t('createServer.modal.nameLabel')}
              placeholder={t('createServer.modal.namePlaceholder')}
              value={name}
              maxLength={SERVER_NAME_MAX}
              showCounter
              required
              disabled={busy}
              onChange={(event) => setName(event.target.value)}
            />
            {templates.length > 0 ? (
              <fieldset className="chip-group">
                <legend className="ui-field__label">{t('createServer.modal.templateLabel')}</legend>
                <button
                  type="button"
                  className={`chip${template === null ? ' is-active' : ''}`}
                  aria-pressed={template === null}
                  onClick={() => setTemplate(null)}
                  disabled={busy}
                >
                  {t('createServer.modal.templateNone')}
                </button>
                {templates.map((entry) => (
                  <button
                    key={entry.code}
                    type="button"
                    className={`chip${template === entry.code ? ' is-active' : ''}`}
                    aria-pressed={template === entry.code}
                    title={templateText(entry, 'description')}
                    disabled={busy}
                    onClick={() => setTemplate(entry.code)}
                  >
                    {templateText(entry, 'name')}
                  </button>
                ))}
              </fieldset>
            ) : null}
          </>
        ) : (
          <TextField
            ref={codeField}
            label={t('createServer.modal.joinCodeLabel')}
            placeholder={t('createServer.modal.joinCodePlaceholder')}
            value={code}
            autoComplete="off"
            spellCheck={false}
            disabled={busy}
            onChange={(event) => setCode(event.target.value)}
          />
        )}
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="create-join-dialog__actions">
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button
            type="submit"
            variant="primary"
            disabled={!canSubmit}
            busy={busy}
            busyLabel={tab === 'join' ? t('createServer.modal.validating') : t('common.creating')}
          >
            {t(tab === 'create' ? 'createServer.modal.createSubmit' : 'createServer.modal.joinSubmit')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
