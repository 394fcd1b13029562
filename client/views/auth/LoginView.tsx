// The sign-in and registration page: a short introduction beside the form card.
import { useEffect, useId, useState, type FormEvent } from 'react';
import { useStore } from 'zustand';
import mark from '../../../assets/icons/corvane-mark.svg';
import type { LegalDocument } from '../../api/types';
import { appVersion } from '../../buildSettings';
import { useTranslation } from '../../i18n';
import {
  createLoginForm,
  DISPLAY_NAME_MAX,
  EMAIL_MAX,
  PASSWORD_MIN,
  requiredDocuments,
  USERNAME_MAX,
  USERNAME_MIN,
  type LoginField,
  type LoginFormStore,
} from './loginForm';
// Straight from their files: the sign-in page loads with the first paint, the rest of ui/ need not.
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import './auth.css';

interface FieldProps {
  form: LoginFormStore;
  field: LoginField;
  label: string;
  placeholder: string;
  type?: string;
  autoComplete: string;
  hint?: string;
  minLength?: number;
  maxLength?: number;
  required?: boolean;
}

function Field({
  form,
  field,
  label,
  placeholder,
  type = 'text',
  autoComplete,
  hint,
  minLength,
  maxLength,
  required = true,
}: FieldProps) {
  const id = useId();
  const value = useStore(form, (state) => state[field]);
  const problem = useStore(form, (state) => (state.fieldProblem?.field === field ? state.fieldProblem.message : null));
  const describedBy = problem ? `${id}-problem` : hint ? `${id}-hint` : undefined;
  return (
    <div className={`auth-field${problem ? ' is-invalid' : ''}`}>
      <label className="auth-field__label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        name={field}
        className="auth-field__input"
        type={type}
        value={value}
        placeholder={placeholder}
        autoComplete={autoComplete}
        spellCheck={false}
        minLength={minLength}
        maxLength={maxLength}
        required={required}
        title={hint}
        aria-invalid={problem ? true : undefined}
        aria-describedby={describedBy}
        onChange={(event) => form.getState().setField(field, event.target.value)}
      />
      {problem ? (
        <p className="auth-field__problem" id={`${id}-problem`} role="alert">
          {problem}
        </p>
      ) : hint ? (
        <p className="auth-field__hint" id={`${id}-hint`}>
          {hint}
        </p>
      ) : null}
    </div>
  );
}

function LegalReader({ document, onClose }: { document: LegalDocument | null; onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Dialog
      open={document !== null}
      onClose={onClose}
      size="l"
      className="legal-reader"
      kicker={document?.eyebrow}
      title={document?.title}
      description={
        document ? (
          <>
            {document.summary}
            <span className="legal-reader__version">
              {t('login.legal.version')}
              {document.version} · {document.updatedAt}
            </span>
          </>
        ) : null
      }
      footer={
        <Button variant="secondary" onClick={onClose}>
          {t('common.close')}
        </Button>
      }
    >
      {(document?.sections ?? []).map((section, index) => (
        <section key={index} className="legal-reader__section">
          <h3>{section.title}</h3>
          {(section.paragraphs ?? []).map((paragraph, p) => (
            <p key={p}>{paragraph}</p>
          ))}
          {section.bullets?.length ? (
            <ul>
              {section.bullets.map((bullet, b) => (
                <li key={b}>{bullet}</li>
              ))}
            </ul>
          ) : null}
        </section>
      ))}
    </Dialog>
  );
}

function LegalPanel({ form }: { form: LoginFormStore }) {
  const { t } = useTranslation();
  const documents = useStore(form, (state) => state.legalDocuments);
  const loading = useStore(form, (state) => state.legalLoading);
  const legalError = useStore(form, (state) => state.legalError);
  const accepted = useStore(form, (state) => state.acceptedVersions);
  const required = requiredDocuments(documents);
  return (
    <div className="legal-panel" role="group" aria-labelledby="legal-panel-title">
      <h3 className="legal-panel__title" id="legal-panel-title">
        {t('login.legal.title')}
      </h3>
      <p className="legal-panel__subtitle">{t('login.legal.subtitle')}</p>
      {loading ? <p className="legal-panel__status">{t('login.legal.loading')}</p> : null}
      {legalError ? (
        <p className="legal-panel__error" role="alert">
          {legalError}
        </p>
      ) : null}
      <ul className="legal-panel__list">
        {required.map((document) => {
          const checked = accepted[document.slug] === document.version;
          return (
            <li key={document.slug} className="legal-item">
              <label className="legal-item__check">
                <input
                  type="checkbox"
                  name={`legal-${document.slug}`}
                  checked={checked}
                  onChange={(event) => form.getState().setAccepted(document.slug, event.target.checked)}
                />
                <span className="legal-item__text">
                  <span className="legal-item__title">{document.title}</span>
                  <span className="legal-item__summary">{document.summary}</span>
                  <span className="legal-item__version">
                    {t('login.legal.version')}
                    {document.version}
                  </span>
                </span>
              </label>
              <button
                type="button"
                className="legal-item__open"
                onClick={() => form.getState().openReader(document.slug)}
              >
                {t('login.legal.open')}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function Hero() {
  const { t } = useTranslation();
  const features = ['chat', 'voice', 'security'] as const;
  return (
    <section className="auth-hero" aria-hidden="false">
      <div className="auth-hero__brand">
        <img className="auth-hero__mark" src={mark} alt="" draggable={false} />
        <span className="auth-hero__product">{t('login.hero.product')}</span>
      </div>
      <h1 className="auth-hero__title">{t('login.hero.title')}</h1>
      <p className="auth-hero__body">{t('login.hero.body')}</p>
      <ul className="auth-hero__features">
        {features.map((feature) => (
          <li key={feature} className={`auth-feature auth-feature--${feature}`}>
            <span className="auth-feature__dot" aria-hidden="true" />
            <span>
              <strong className="auth-feature__title">{t(`login.hero.feature.${feature}.title`)}</strong>
              <span className="auth-feature__body">{t(`login.hero.feature.${feature}.body`)}</span>
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function LoginView({ form: given }: { form?: LoginFormStore }) {
  const { t } = useTranslation();
  const [form] = useState(() => given ?? createLoginForm());
  const mode = useStore(form, (state) => state.mode);
  const submitting = useStore(form, (state) => state.submitting);
  const formError = useStore(form, (state) => state.formError);
  const readerSlug = useStore(form, (state) => state.readerSlug);
  const documents = useStore(form, (state) => state.legalDocuments);
  const register = mode === 'register';
  const reader = readerSlug ? (documents.find((document) => document.slug === readerSlug) ?? null) : null;

  useEffect(() => {
    if (register) void form.getState().loadLegal();
  }, [form, register]);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void form.getState().submit();
  };

  return (
    <main className="auth-page">
      <div className="auth-page__glow" aria-hidden="true" />
      <div className="auth-page__inner">
        <Hero />
        <section className={`auth-card auth-card--${mode}`} aria-labelledby="auth-card-title">
          <div className="auth-card__meta">
            <span className="auth-card__pill">{register ? t('login.mode.register') : t('login.mode.welcomeBack')}</span>
            <span className="auth-card__version">v{appVersion}</span>
          </div>
          <h2 className="auth-card__title" id="auth-card-title">
            {register ? t('login.title.register') : t('login.title.login')}
          </h2>
          <p className="auth-card__subtitle">{register ? t('login.subtitle.register') : t('login.subtitle.login')}</p>

          <form className="auth-form" onSubmit={onSubmit} noValidate>
            {register ? (
              <>
                <Field
                  form={form}
                  field="username"
                  label={t('login.field.username')}
                  placeholder={t('login.placeholder.username')}
                  autoComplete="username"
                  hint={t('login.usernameHint')}
                  minLength={USERNAME_MIN}
                  maxLength={USERNAME_MAX}
                />
                <Field
                  form={form}
                  field="displayName"
                  label={t('login.field.displayName')}
                  placeholder={t('login.placeholder.displayName')}
                  autoComplete="nickname"
                  maxLength={DISPLAY_NAME_MAX}
                  required={false}
                />
                <Field
                  form={form}
                  field="email"
                  type="email"
                  label={t('login.field.email')}
                  placeholder={t('login.placeholder.email')}
                  autoComplete="email"
                  maxLength={EMAIL_MAX}
                />
              </>
            ) : (
              <Field
                form={form}
                field="identifier"
                label={t('login.field.identifier')}
                placeholder={t('login.placeholder.identifier')}
                autoComplete="username"
                maxLength={EMAIL_MAX}
              />
            )}
            <Field
              form={form}
              field="password"
              type="password"
              label={t('login.field.password')}
              placeholder={register ? t('login.placeholder.passwordRegister') : t('login.placeholder.passwordLogin')}
              autoComplete={register ? 'new-password' : 'current-password'}
              minLength={PASSWORD_MIN}
            />
            {register ? <LegalPanel form={form} /> : null}
            {formError ? (
              <p className="auth-form__error" role="alert">
                {formError}
              </p>
            ) : null}
            <Button
              type="submit"
              variant="primary"
              className="auth-form__submit"
              busy={submitting}
              busyLabel={t('login.submit.loading')}
            >
              {register ? t('login.submit.register') : t('login.submit.login')}
            </Button>
          </form>

          <p className="auth-card__switch">
            {register ? t('login.switch.loginPrefix') : t('login.switch.registerPrefix')}
            <button type="button" className="auth-link" onClick={() => form.getState().switchMode()}>
              {register ? t('login.switch.loginAction') : t('login.switch.registerAction')}
            </button>
          </p>
        </section>
      </div>
      <LegalReader document={reader} onClose={() => form.getState().closeReader()} />
    </main>
  );
}
