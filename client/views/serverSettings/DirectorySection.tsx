// Discovery: apply to list the server in the public directory, see the review's outcome, apply
// again once allowed, or withdraw the listing.
import { useEffect, useState } from 'react';
import { directoryApi } from '../../api';
import type { DirectoryListing } from '../../api/types';
import { formatDateTime, hasTranslation, useTranslation } from '../../i18n';
import { Button, SelectField, TextAreaField, TextField } from '../ui';
import { DIRECTORY_DESCRIPTION_MAX } from './rules';
import { Card, Chip, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';

export const DIRECTORY_CATEGORIES = ['oyun', 'yazilim', 'sanat', 'egitim', 'muzik', 'topluluk', 'diger'] as const;
const DEFAULT_CATEGORY = 'topluluk';

type Listing = DirectoryListing & { status?: string; reviewNote?: string | null; canResubmitAt?: string | null };

export function DirectorySection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server } = context;
  const [listing, setListing] = useState<Listing | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const [category, setCategory] = useState<string>(DEFAULT_CATEGORY);
  const [description, setDescription] = useState('');
  const [tags, setTags] = useState('');
  const { run, busy } = useBusy();

  const fill = (value: Listing | null) => {
    setListing(value);
    setCategory(value?.category ?? DEFAULT_CATEGORY);
    setDescription(value?.description ?? '');
    setTags((value?.tags ?? []).join(', '));
  };

  useEffect(() => {
    let live = true;
    directoryApi.getListing(server.id).then(
      (value) => {
        if (!live) return;
        fill(value as Listing | null);
        setLoaded(true);
      },
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, 'directory.error.loadFailed');
      },
    );
    return () => {
      live = false;
    };
  }, [server.id]);

  const resubmitAt = listing?.canResubmitAt ? Date.parse(listing.canResubmitAt) : NaN;
  const blocked = !Number.isNaN(resubmitAt) && resubmitAt > Date.now();
  const canSubmit = loaded && description.trim() !== '' && !blocked;

  const submit = () =>
    run('submit', async () => {
      try {
        const answer = await directoryApi.submit(server.id, { category, description, tags });
        fill(answer as Listing);
      } catch (error) {
        reportFailure(error, 'directory.error.submitFailed');
      }
    });

  const withdraw = () =>
    run('withdraw', async () => {
      try {
        await directoryApi.withdraw(server.id);
        fill(null);
      } catch (error) {
        reportFailure(error, 'directory.error.withdrawFailed');
      }
    });

  const statusKey = listing?.status ? `directory.status.${listing.status}` : null;

  return (
    <div className="ss-section ss-directory">
      <SectionHeader
        kicker={t('serverSettings.header.directoryKicker')}
        title={t('serverSettings.header.directoryTitle')}
        body={t('serverSettings.header.directoryBody')}
      />
      <Card title={t('directory.tabTitle')} body={t('directory.description')}>
        {loadFailed ? (
          <p className="ss-error" role="alert">
            {t('directory.error.loadFailed')}
          </p>
        ) : !loaded ? (
          <p className="ss-muted" role="status">
            {t('common.loading')}
          </p>
        ) : (
          <div className="ss-form">
            {listing && statusKey ? (
              <div className="ss-form">
                <Chip className={`ss-status is-${listing.status!.toLowerCase()}`}>
                  {hasTranslation(statusKey) ? t(statusKey) : listing.status}
                </Chip>
                {listing.reviewNote ? (
                  <p className="ss-muted">{t('directory.reviewNote', { note: listing.reviewNote })}</p>
                ) : null}
                {blocked ? (
                  <p className="ss-muted">
                    {t('directory.canResubmitAt', { date: formatDateTime(listing.canResubmitAt!, undefined, locale) })}
                  </p>
                ) : null}
              </div>
            ) : null}
            <SelectField
              label={t('directory.categoryLabel')}
              selectClassName="ss-select"
              value={category}
              onChange={(event) => setCategory(event.target.value)}
            >
              {DIRECTORY_CATEGORIES.map((value) => (
                <option key={value} value={value}>
                  {t(`discover.category.${value}`)}
                </option>
              ))}
            </SelectField>
            <TextAreaField
              label={t('directory.descriptionLabel')}
              inputClassName="ss-textarea"
              placeholder={t('directory.descriptionPlaceholder')}
              value={description}
              maxLength={DIRECTORY_DESCRIPTION_MAX}
              showCounter
              onChange={(event) => setDescription(event.target.value)}
            />
            <TextField
              label={t('directory.tagsLabel')}
              value={tags}
              onChange={(event) => setTags(event.target.value)}
            />
            <div className="ss-actions">
              <Button
                variant="primary"
                disabled={!canSubmit}
                busy={busy('submit')}
                busyLabel={t('common.processing')}
                onClick={() => void submit()}
              >
                {listing ? t('directory.resubmit') : t('directory.submit')}
              </Button>
              {listing ? (
                <Button
                  variant="danger"
                  busy={busy('withdraw')}
                  busyLabel={t('common.processing')}
                  onClick={() => void withdraw()}
                >
                  {t('directory.withdraw')}
                </Button>
              ) : null}
            </div>
          </div>
        )}
      </Card>
    </div>
  );
}
