// The start-up update screen: shown instead of the sign-in page and the workspace while the
// application checks for, downloads or failed to install a newer release.
import mark from '../../assets/icons/icon-128.png';
import { useTranslation } from '../i18n';
import { describeApiError } from '../session/describeApiError';
import { useStartupUpdateStore, type StartupUpdateDetail } from '../stores/startupUpdateStore';
import { retryStartupUpdate, skipStartupUpdate } from '../updates/startupUpdate';
import { Button } from './ui/Button';

/** The narrowest the filled bar gets, so a barely started download still shows. */
const MIN_BAR_PERCENT = 8;

function useDetailText(detail: StartupUpdateDetail): string {
  const { t } = useTranslation();
  if (!detail) return '';
  if (detail.kind === 'text') return detail.text;
  if (detail.kind === 'failure') return describeApiError(detail.failure, detail.fallbackKey);
  return t(detail.key, detail.params);
}

export function StartupUpdateScreen() {
  const { t } = useTranslation();
  const phase = useStartupUpdateStore((state) => state.phase);
  const version = useStartupUpdateStore((state) => state.version);
  const progress = useStartupUpdateStore((state) => state.progress);
  const detail = useDetailText(useStartupUpdateStore((state) => state.detail));

  const percent = progress === null ? null : Math.round(progress * 100);
  const title =
    phase === 'checking'
      ? t('app.updater.prepareTitle')
      : phase === 'error'
        ? t('app.updater.errorTitle')
        : t('app.updater.installingTitle', { version: version ?? '' });
  const meta =
    phase === 'checking'
      ? t('app.updater.metaChecking')
      : phase === 'error'
        ? t('app.updater.metaError')
        : percent === null
          ? t('app.updater.metaPreparing')
          : t('app.updater.metaProgress', { value: percent });

  return (
    <main className={`startup-update is-${phase}`} data-testid="startup-update" aria-live="polite">
      <img className="startup-update__mark" src={mark} alt="" draggable={false} />
      <h1 className="startup-update__title">{title}</h1>
      <p className="startup-update__detail">{detail}</p>
      <div
        className={`startup-update__bar${percent === null ? ' is-indeterminate' : ''}`}
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
        aria-label={title}
      >
        <span
          className="startup-update__fill"
          style={percent === null ? undefined : { width: `${Math.max(MIN_BAR_PERCENT, percent)}%` }}
        />
      </div>
      <p className="startup-update__meta">{meta}</p>
      {phase === 'checking' || phase === 'error' ? (
        <div className="startup-update__actions">
          {phase === 'error' ? (
            <Button variant="primary" className="startup-update__retry" onClick={retryStartupUpdate}>
              {t('common.retry')}
            </Button>
          ) : null}
          <Button
            variant={phase === 'error' ? 'secondary' : 'ghost'}
            className="startup-update__skip"
            onClick={skipStartupUpdate}
          >
            {t('app.updater.skip')}
          </Button>
        </div>
      ) : null}
    </main>
  );
}
