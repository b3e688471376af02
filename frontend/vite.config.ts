import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { alphaTab } from '@coderline/alphatab-vite';
import { makerWebOrigin } from './makerWebHost';

const require = createRequire(import.meta.url);
const alphaTabDist = join(dirname(require.resolve('@coderline/alphatab')), '..', 'dist');

// Files of the notation kit that the page loads at run time, plus the licences that must travel
// with the font and the SoundFont. The older font formats, the compressed-sample SoundFont and the
// unminified scripts are never requested, so they are not shipped.
const kitAssets: Record<string, RegExp> = {
  font: /^(Bravura\.(woff2|woff|otf)|Bravura-OFL\.txt)$/,
  soundfont: /^(sonivox\.sf2|LICENSE|README\.md)$/,
};

function kitAssetsPlugin(): Plugin {
  return {
    name: 'cantora-kit-assets',
    apply: 'build',
    generateBundle() {
      for (const [folder, pattern] of Object.entries(kitAssets)) {
        for (const name of readdirSync(join(alphaTabDist, folder)).filter((n) => pattern.test(n))) {
          this.emitFile({
            type: 'asset',
            fileName: `alphatab/${folder}/${name}`,
            source: readFileSync(join(alphaTabDist, folder, name)),
          });
        }
      }
    },
  };
}

// Every module of the kit, its .min.mjs ones included, imports the unminified core, which is the
// file the kit's patch (patches/) changes: the build bundles that core and minifies it itself.
// Pointing the package at its minified entry trims the page's script. The worker builds take their
// plugins from `worker.plugins`, so the plugin is listed there as well.
function minifiedKitPlugin(): Plugin {
  const minified = new Map([['@coderline/alphatab', join(alphaTabDist, 'alphaTab.min.mjs')]]);
  return {
    name: 'cantora-minified-kit',
    apply: 'build',
    enforce: 'pre',
    resolveId(source) {
      return minified.get(source) ?? null;
    },
  };
}

export default defineConfig({
  plugins: [
    minifiedKitPlugin(),
    react(),
    tailwindcss(),
    alphaTab({ assetOutputDir: false }),
    kitAssetsPlugin(),
  ],
  worker: {
    format: 'es',
    plugins: () => [minifiedKitPlugin()],
    // Worker bundles are otherwise printed with whitespace, even from the minified core.
    rolldownOptions: { output: { minify: true } },
  },
  define: {
    // The maker's web host: the artist cabinet and the legal declaration pages live there.
    __CANTORA_WEB_HOST__: JSON.stringify(makerWebOrigin),
  },
  server: { port: 1420, strictPort: true },
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 4096 },
});
