// Lint rules for the front end. Besides the usual checks, the import rules keep the page's
// features apart: a feature folder reaches another only through that folder's index.ts, shared
// modules (bridge/, config/, files/) depend on no feature, and only the notation engine's kit
// module imports the notation kit.
import js from '@eslint/js';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import importX from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const FEATURES = [
  'notation',
  'capture',
  'progress',
  'provenance',
  'recovery',
  'studio',
  'transcription',
  'works',
];
const SHARED = ['bridge', 'config', 'files'];

/** Each feature may import any other only through the other's index.ts. */
const featureZones = FEATURES.flatMap((target) =>
  FEATURES.filter((from) => from !== target).map((from) => ({
    target: `./src/${target}`,
    from: `./src/${from}`,
    except: ['./index.ts'],
    message: `Import ${from}/ through its index.ts.`,
  })),
);

/** Shared modules serve every feature and so depend on none. */
const sharedZones = SHARED.map((target) => ({
  target: `./src/${target}`,
  from: FEATURES.map((feature) => `./src/${feature}`),
  message: 'Shared modules do not depend on a feature.',
}));

/** Inside the editor, the engine folder is reached through its index.ts. */
const engineZone = {
  target: './src/notation/*.{ts,tsx}',
  from: './src/notation/engine',
  except: ['./index.ts'],
  message: 'Use the engine through notation/engine/index.ts.',
};

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    extends: [tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })],
    },
    rules: {
      'import-x/no-duplicates': 'error',
      'import-x/no-self-import': 'error',
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    // A test may reach into the module it fakes or builds its fixtures from.
    ignores: ['src/**/*.test.{ts,tsx}'],
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: [...featureZones, ...sharedZones, engineZone] }],
      'no-restricted-imports': [
        'error',
        {
          paths: [
            {
              name: '@coderline/alphatab',
              message: 'Use the notation kit through notation/engine (its kit.ts is the one importer).',
            },
          ],
        },
      ],
    },
  },
  {
    files: ['**/*.test.{ts,tsx}'],
    rules: {
      // act() and mocked async APIs take async callbacks whether or not they await anything.
      '@typescript-eslint/require-await': 'off',
      // The fake shell fails its commands with plain-text messages, as the real shell does.
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
      '@typescript-eslint/only-throw-error': 'off',
    },
  },
  {
    files: ['src/notation/engine/kit.ts'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    files: ['**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true }] },
  },
  {
    files: ['**/*.{ts,tsx}'],
    rules: { '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }] },
  },
);
