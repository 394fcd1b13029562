/// <reference types="vite/client" />

/** Build settings of the active profile, injected by vite.config.ts from config/settings.json. */
interface CorvaneBuildSettings {
  readonly profile: string;
  readonly productName: string;
  readonly identifier: string;
  readonly version: string;
  readonly urlScheme: string;
  readonly apiOrigin: string;
  readonly webOrigin: string;
  readonly gifApiOrigin: string;
  readonly gifMediaOrigin: string;
  readonly updateEndpoint: string;
  readonly updatePublicKey: string;
  readonly policy: 'development' | 'production';
}

declare const __CORVANE_SETTINGS__: CorvaneBuildSettings;

/** One language's side of the dictionary tables shown before sign-in (tools/dictionarySide.mjs). */
declare module '*/dictionaries/core?lang=en' {
  export const coreDictionary: typeof import('./i18n/dictionaries/core').coreDictionary;
}
declare module '*/dictionaries/core?lang=tr' {
  export const coreDictionary: typeof import('./i18n/dictionaries/core').coreDictionary;
}
