// The local service in-process on the port the local build profile points the client at.
import { startDevService, type DevService } from '../../../devservice/src/index.ts';

export const E2E_SERVICE_PORT = 8787;
export const E2E_PASSWORD = 'e2e-demo-password';

export async function startServiceForBrowser(): Promise<DevService> {
  try {
    return await startDevService({ port: E2E_SERVICE_PORT, testControls: true, quiet: true, demoPassword: E2E_PASSWORD });
  } catch (error) {
    if ((error as NodeJS.ErrnoException)?.code === 'EADDRINUSE') {
      throw new Error(
        `port ${E2E_SERVICE_PORT} is taken: the browser build talks to the local service there, so stop whatever listens on it (for example \`make run\`) and run the test again`,
      );
    }
    throw error;
  }
}
