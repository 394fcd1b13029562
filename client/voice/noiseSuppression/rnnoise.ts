// RNNoise from the installed package. Its WebAssembly module is inlined in the package's script,
// so nothing is fetched at run time; the script is large and lives in a chunk of its own that is
// loaded the first time noise suppression is switched on.
import type { Denoiser } from './frames';

interface RnnoiseModule {
  createDenoiseState(): Denoiser;
}

let loading: Promise<RnnoiseModule> | null = null;

function loadModule(): Promise<RnnoiseModule> {
  if (loading === null) {
    loading = import('@shiguredo/rnnoise-wasm')
      .then(({ Rnnoise }) => Rnnoise.load())
      .catch((error: unknown) => {
        // The next graph build tries again.
        loading = null;
        throw error;
      });
  }
  return loading;
}

/** A fresh denoise state; each processing graph owns one and destroys it when it closes. */
export async function createDenoiser(): Promise<Denoiser> {
  const module = await loadModule();
  return module.createDenoiseState();
}

/** Starts loading RNNoise ahead of the first graph build; a failure shows at that build. */
export function preloadDenoiser(): void {
  loadModule().catch(() => undefined);
}
