import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __CANTORA_WEB_HOST__: JSON.stringify('https://cantora.example') },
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
