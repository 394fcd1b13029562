// The sign-in and registration form: its field rules, the legal agreements of registration, and
// the submit steps. Kept apart from the view so the rules are tested without rendering.
import { createStore } from 'zustand/vanilla';
import { authApi, legalApi } from '../../api/auth';
import type { LegalDocument, RegisterRequest } from '../../api/types';
import { t } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { isSessionRecord } from '../../session/types';
import { useAuthStore } from '../../stores/authStore';

export type LoginMode = 'login' | 'register';
export type LoginField = 'username' | 'displayName' | 'email' | 'identifier' | 'password';

export const USERNAME_MIN = 3;
export const USERNAME_MAX = 32;
export const DISPLAY_NAME_MAX = 64;
export const PASSWORD_MIN = 8;
export const EMAIL_MAX = 320;

function isNameCharacter(char: string): boolean {
  return (char >= 'a' && char <= 'z') || (char >= '0' && char <= '9');
}

/**
 * True for lowercase letters and digits with single `.`, `_` or `-` between them (none at either
 * end, never two in a row). A single left-to-right scan, so a long hostile value costs linear time.
 */
export function isValidUsername(value: string): boolean {
  if (value.length === 0) return false;
  let previousWasSeparator = true; // the value may not start with a separator
  for (const char of value) {
    if (isNameCharacter(char)) {
      previousWasSeparator = false;
    } else if (char === '.' || char === '_' || char === '-') {
      if (previousWasSeparator) return false;
      previousWasSeparator = true;
    } else {
      return false;
    }
  }
  return !previousWasSeparator;
}

/** A well-formed e-mail address: one `@`, a local part, a dotted domain, no spaces. Linear. */
export function isValidEmail(value: string): boolean {
  if (value.length > EMAIL_MAX || /\s/.test(value)) return false;
  const at = value.indexOf('@');
  if (at <= 0 || at !== value.lastIndexOf('@')) return false;
  const domain = value.slice(at + 1);
  const dot = domain.lastIndexOf('.');
  return dot > 0 && dot < domain.length - 1 && !domain.startsWith('.') && !domain.includes('..');
}

/** Every character typed into the username field is lower-cased at once. */
export function normalizeUsernameInput(value: string): string {
  return value.toLowerCase();
}

export interface LoginValues {
  username: string;
  displayName: string;
  email: string;
  identifier: string;
  password: string;
}

export interface FieldProblem {
  field: LoginField;
  message: string;
}

/** The first field that breaks its rule in this mode, or null when the form may be sent. */
export function validateLoginForm(mode: LoginMode, values: LoginValues): FieldProblem | null {
  if (mode === 'register') {
    const username = values.username;
    if (username.length === 0) return { field: 'username', message: t('login.rule.required') };
    if (username.length < USERNAME_MIN || username.length > USERNAME_MAX)
      return { field: 'username', message: t('login.rule.usernameLength') };
    if (!isValidUsername(username)) return { field: 'username', message: t('login.usernameHint') };
    if (values.displayName.length > DISPLAY_NAME_MAX)
      return { field: 'displayName', message: t('login.rule.displayNameLength') };
    if (values.email.trim().length === 0) return { field: 'email', message: t('login.rule.required') };
    if (!isValidEmail(values.email.trim())) return { field: 'email', message: t('errors.api.auth.email_invalid') };
  } else if (values.identifier.trim().length === 0) {
    return { field: 'identifier', message: t('login.rule.required') };
  }
  if (values.password.length === 0) return { field: 'password', message: t('login.rule.required') };
  if (values.password.length < PASSWORD_MIN) return { field: 'password', message: t('login.rule.passwordLength') };
  return null;
}

/** Documents that must be accepted, in the catalogue's order. */
export function requiredDocuments(documents: readonly LegalDocument[]): LegalDocument[] {
  return documents.filter((document) => document.requiredForRegistration === true);
}

/** Why registration cannot be sent yet for the agreements, or null. */
export function legalProblem(
  documents: readonly LegalDocument[],
  loading: boolean,
  accepted: Readonly<Record<string, string>>,
): string | null {
  const required = requiredDocuments(documents);
  if (loading || required.length === 0) return t('login.error.legalLoadingRetry');
  if (required.some((document) => accepted[document.slug] !== document.version))
    return t('login.error.legalAcceptanceRequired');
  return null;
}

export function registerRequest(values: LoginValues, documents: readonly LegalDocument[]): RegisterRequest {
  const request: RegisterRequest = {
    username: values.username,
    email: values.email.trim(),
    password: values.password,
    acceptedLegalDocuments: requiredDocuments(documents).map((document) => ({
      slug: document.slug,
      version: document.version,
    })),
  };
  const displayName = values.displayName.trim();
  if (displayName !== '') request.displayName = displayName;
  return request;
}

// ---------------------------------------------------------------------------------------------
// The form's state

export interface LoginFormState extends LoginValues {
  mode: LoginMode;
  formError: string | null;
  fieldProblem: FieldProblem | null;
  submitting: boolean;
  legalDocuments: LegalDocument[];
  legalLoading: boolean;
  legalError: string | null;
  /** Slug to the version the user accepted. */
  acceptedVersions: Record<string, string>;
  readerSlug: string | null;

  setField(field: LoginField, value: string): void;
  switchMode(): void;
  /** Loads the agreements when in register mode and none are loaded. */
  loadLegal(): Promise<void>;
  setAccepted(slug: string, accepted: boolean): void;
  openReader(slug: string): void;
  closeReader(): void;
  submit(): Promise<void>;
}

function listOfDocuments(answer: unknown): LegalDocument[] {
  const documents = (answer as { documents?: unknown } | null)?.documents;
  return Array.isArray(documents) ? (documents as LegalDocument[]) : [];
}

export function createLoginForm(auth = useAuthStore) {
  let legalRequest = 0;

  return createStore<LoginFormState>()((set, get) => ({
    mode: 'login',
    username: '',
    displayName: '',
    email: '',
    identifier: '',
    password: '',
    formError: null,
    fieldProblem: null,
    submitting: false,
    legalDocuments: [],
    legalLoading: false,
    legalError: null,
    acceptedVersions: {},
    readerSlug: null,

    setField(field, value) {
      const next = field === 'username' ? normalizeUsernameInput(value) : value;
      const problem = get().fieldProblem;
      set({
        [field]: next,
        fieldProblem: problem && problem.field === field ? null : problem,
      } as Partial<LoginFormState>);
    },

    switchMode() {
      const state = get();
      legalRequest += 1;
      const identifier = state.identifier === '' ? state.email.trim() || state.username : state.identifier;
      set({
        mode: state.mode === 'login' ? 'register' : 'login',
        formError: null,
        fieldProblem: null,
        legalError: null,
        legalLoading: false,
        readerSlug: null,
        acceptedVersions: {},
        identifier,
      });
    },

    async loadLegal() {
      const state = get();
      if (state.mode !== 'register' || state.legalDocuments.length > 0 || state.legalLoading) return;
      const request = ++legalRequest;
      set({ legalLoading: true, legalError: null });
      try {
        const answer = await legalApi.getCatalog();
        if (request !== legalRequest) return;
        set({ legalDocuments: listOfDocuments(answer), legalLoading: false });
      } catch (error) {
        if (request !== legalRequest) return;
        set({ legalError: describeApiError(error, 'login.error.legalUnavailable'), legalLoading: false });
      }
    },

    setAccepted(slug, accepted) {
      const document = get().legalDocuments.find((entry) => entry.slug === slug);
      if (!document) return;
      const acceptedVersions = { ...get().acceptedVersions };
      if (accepted) acceptedVersions[slug] = document.version;
      else delete acceptedVersions[slug];
      set({ acceptedVersions });
    },

    openReader(slug) {
      if (get().legalDocuments.some((entry) => entry.slug === slug)) set({ readerSlug: slug });
    },

    closeReader() {
      if (get().readerSlug !== null) set({ readerSlug: null });
    },

    async submit() {
      const state = get();
      if (state.submitting) return;
      const problem = validateLoginForm(state.mode, state);
      if (problem) {
        set({ fieldProblem: problem });
        return;
      }
      let request: RegisterRequest | null = null;
      if (state.mode === 'register') {
        const legal = legalProblem(state.legalDocuments, state.legalLoading, state.acceptedVersions);
        if (legal !== null) {
          set({ formError: legal, fieldProblem: null });
          return;
        }
        request = registerRequest(state, state.legalDocuments);
      }
      set({ formError: null, fieldProblem: null, submitting: true });
      try {
        const session = request
          ? await authApi.register(request)
          : await authApi.login(state.identifier.trim(), state.password);
        if (!isSessionRecord(session)) throw new Error('the service answered without a session');
        auth.getState().setAuth(session.user, session.accessToken, session.refreshToken);
      } catch (error) {
        set({ formError: describeApiError(error, 'login.error.generic') });
      } finally {
        set({ submitting: false });
      }
    },
  }));
}

export type LoginFormStore = ReturnType<typeof createLoginForm>;
