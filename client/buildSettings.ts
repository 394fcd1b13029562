// The one place the client reads the build settings; everything else imports from here.
export const buildSettings: CorvaneBuildSettings = __CORVANE_SETTINGS__;
export const appVersion = buildSettings.version;
