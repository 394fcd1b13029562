// TypeScript lint for the client, devservice, the end-to-end tests and the tools; `make lint`
// runs it with --max-warnings 0, so every finding fails the step.
//
// Beside the recommended rules it runs a check that needs type information: a promise handed to
// something that ignores it (a callback whose rejection nobody sees, a promise tested as a
// boolean). React's event attributes are left out of it: the async handlers there catch their
// failures and show them. The rest of the type-checked set mostly flags reads of untyped JSON at
// the network edge and style.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**', '**/*.js', '**/*.mjs', '**/*.cjs'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: {
        projectService: { allowDefaultProject: ['tools/*.ts', 'tools/bench/*.ts'] },
        tsconfigRootDir: import.meta.dirname,
      },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
      // Explicit `any` is a visible decision (test doubles, untyped payloads); the compiler is strict.
      '@typescript-eslint/no-explicit-any': 'off',
      // A leading underscore marks a parameter or binding that is unused on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_' },
      ],
    },
  },
  {
    // The hooks rules for the application's code. Tests call their own `use…` set-up helpers
    // (useTestService) at the top level, which are not React hooks.
    files: ['client/**/*.{ts,tsx}'],
    ignores: ['client/**/*.test.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
);
