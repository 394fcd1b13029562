// The keyboard shortcuts help: every key the client answers, grouped by where it works, opened
// with Cmd/Ctrl+/ or from the application settings.
import { useTranslation } from '../../i18n';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { MESSAGE_KEYS } from '../chat/messageKeys';
import { Dialog } from '../ui';
import { formatShortcut, isMacPlatform } from '../userSettings/shortcut';
import { useShellOverlays } from './globalKeys';

interface Row {
  /** Key combinations, any of which works; each is a list of keys pressed together. */
  keys: string[][];
  label: string;
}

/** Keys whose name is a word, said in the interface language; the others read the same in both. */
const WORDED_KEYS: Readonly<Record<string, string>> = {
  Space: 'shortcuts.key.space',
  Menu: 'shortcuts.key.menu',
  Up: 'shortcuts.key.up',
  Down: 'shortcuts.key.down',
  Left: 'shortcuts.key.left',
  Right: 'shortcuts.key.right',
};

function Keys({ keys, or, name }: { keys: string[][]; or: string; name: (key: string) => string }) {
  return (
    <span className="shortcuts__keys">
      {keys.map((combination, index) => (
        <span key={combination.join('+')} className="shortcuts__combination">
          {index > 0 ? <span className="shortcuts__or">{or}</span> : null}
          {combination.map((key) => (
            <kbd key={key}>{name(key)}</kbd>
          ))}
        </span>
      ))}
    </span>
  );
}

export function ShortcutsHost() {
  const open = useShellOverlays((state) => state.shortcutsOpen);
  const close = useShellOverlays((state) => state.closeOverlays);
  return open ? <ShortcutsDialog onClose={close} /> : null;
}

export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const pushToTalk = usePreferencesStore((state) => state.pushToTalkShortcut);
  const mod = isMacPlatform() ? 'Cmd' : 'Ctrl';
  const talk = formatShortcut(pushToTalk);
  const keyName = (key: string) => (key in WORDED_KEYS ? t(WORDED_KEYS[key]) : key);
  const sections: { title: string; rows: Row[] }[] = [
    {
      title: t('shortcuts.section.general'),
      rows: [
        { keys: [[mod, 'K']], label: t('shortcuts.quickSwitcher') },
        { keys: [[mod, 'Shift', 'F']], label: t('shortcuts.search') },
        { keys: [[mod, '/']], label: t('shortcuts.help') },
        { keys: [['Esc']], label: t('shortcuts.escape') },
      ],
    },
    {
      title: t('shortcuts.section.lists'),
      rows: [
        { keys: [['↑'], ['↓']], label: t('shortcuts.listMove') },
        { keys: [['Home'], ['End']], label: t('shortcuts.listEnds') },
        { keys: [['Enter'], ['Space']], label: t('shortcuts.listOpen') },
        { keys: [['Shift', 'F10'], ['Menu']], label: t('shortcuts.listMenu') },
        {
          keys: [
            ['Alt', 'Shift', '↑'],
            ['Alt', 'Shift', '↓'],
          ],
          label: t('shortcuts.listReorder'),
        },
      ],
    },
    {
      title: t('shortcuts.section.message'),
      rows: MESSAGE_KEYS.map((entry) => ({ keys: [[entry.key]], label: t(entry.label) })),
    },
    {
      title: t('shortcuts.section.composer'),
      rows: [
        { keys: [['Enter']], label: t('shortcuts.send') },
        { keys: [['Shift', 'Enter']], label: t('shortcuts.newLine') },
        { keys: [['↑']], label: t('shortcuts.editLast') },
        { keys: [['Tab'], ['Enter']], label: t('shortcuts.pickSuggestion') },
        { keys: [['Esc']], label: t('shortcuts.cancelReply') },
      ],
    },
    {
      title: t('shortcuts.section.voice'),
      rows: [{ keys: [talk ? talk.split(' + ') : [t('shortcuts.notSet')]], label: t('shortcuts.pushToTalk') }],
    },
  ];
  return (
    <Dialog
      open
      onClose={onClose}
      title={t('shortcuts.title')}
      description={t('shortcuts.description')}
      size="l"
      className="shortcuts"
    >
      <div className="shortcuts__sections">
        {sections.map((section) => (
          <section key={section.title} className="shortcuts__section" aria-label={section.title}>
            <h3 className="ui-section-label">{section.title}</h3>
            <dl className="shortcuts__list">
              {section.rows.map((row) => (
                <div key={row.label} className="shortcuts__row">
                  <dt>
                    <Keys keys={row.keys} or={t('shortcuts.or')} name={keyName} />
                  </dt>
                  <dd>{row.label}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
