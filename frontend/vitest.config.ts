import { defineConfig } from 'vitest/config';
import { makerWebOrigin } from './makerWebHost';

export default defineConfig({
  define: { __CANTORA_WEB_HOST__: JSON.stringify(makerWebOrigin) },
  test: {
    include: [
      'src/**/*.test.ts',
      'src/**/*.test.tsx',
      'tests/unit/**/*.test.ts',
      'tests/unit/**/*.test.tsx',
      'tests/transcription/**/*.test.ts',
    ],
    environment: 'node',
  },
});
