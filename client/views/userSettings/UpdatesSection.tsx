// Application updates in the settings: the running version, a check for a newer release, and the
// installation of the one found (the application restarts when it succeeds).
import { useEffect, useRef, useState } from 'react';
import { appVersion } from '../../buildSettings';
import { checkForAppUpdate, installAppUpdate, isUpdaterConfigInvalid } from '../../host';
import type { AppUpdateInfo } from '../../host/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { toast } from '../../stores/toastStore';
import { releaseSummary } from '../../updates/releaseSummary';
import { isUpdaterConfigured } from '../../updates/updaterSettings';
import { Button } from '../ui';
import { SettingsSection } from './parts';

export function UpdatesSection() {
  const { t } = useTranslation();
  const configured = isUpdaterConfigured();
  const [available, setAvailable] = useState<AppUpdateInfo | null>(null);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const check = async () => {
    if (checking || installing) return;
    if (!configured) {
      toast.info(t('settings.toast.updaterUnavailable'));
      return;
    }
    setChecking(true);
    try {
      const info = await checkForAppUpdate();
      if (!mounted.current) return;
      setAvailable(info);
      if (info) toast.info(t('settings.toast.updateReady', { version: info.version }));
      else toast.success(t('settings.toast.updateAlreadyCurrent'));
    } catch (failure) {
      // A host whose key or endpoint cannot be used says so rather than reporting a failed check.
      if (isUpdaterConfigInvalid(failure)) toast.info(t('settings.toast.updaterUnavailable'));
      else toast.error(describeApiError(failure, 'settings.toast.updateCheckFailed'));
    } finally {
      if (mounted.current) setChecking(false);
    }
  };

  const install = async () => {
    if (!available || checking || installing) return;
    setInstalling(true);
    toast.info(t('settings.toast.updateInstallStarting', { version: available.version }));
    try {
      // Success restarts the application; this only returns on failure.
      await installAppUpdate();
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.toast.updateInstallFailed'));
    } finally {
      if (mounted.current) setInstalling(false);
    }
  };

  return (
    <SettingsSection
      className="settings-updates"
      title={t('settings.profile.updatesTitle')}
      subtitle={`${t('settings.profile.currentVersion', { version: appVersion })} ${t(
        configured ? 'settings.profile.updatesConfigured' : 'settings.profile.updatesNotConfigured',
      )}`}
      aside={
        <Button
          size="s"
          className="settings-updates__check"
          busy={checking}
          busyLabel={t('settings.profile.checkingUpdates')}
          disabled={installing}
          onClick={() => void check()}
        >
          {t('settings.profile.checkUpdates')}
        </Button>
      }
    >
      {available ? (
        <div className="settings-updates__release">
          <div className="settings-updates__text">
            <span className="settings-updates__title">
              {t('settings.profile.availableUpdate', { version: available.version })}
            </span>
            <span className="settings-note">{releaseSummary(available)}</span>
          </div>
          <Button
            variant="primary"
            size="s"
            className="settings-updates__install"
            busy={installing}
            busyLabel={t('settings.profile.installingUpdate')}
            disabled={checking}
            onClick={() => void install()}
          >
            {t('settings.profile.installUpdate', { version: available.version })}
          </Button>
        </div>
      ) : null}
    </SettingsSection>
  );
}
