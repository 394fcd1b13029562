// The local service in-process on the port the local build profile points the client at. It can
// be restarted on the same port: a restart keeps the signing key and hands the stored state
// (users, sessions, servers) to the new instance, the way a real service comes back from a
// restart with its database.
import { randomBytes } from 'node:crypto';
import { startDevService, type DevService, type DevServiceOptions } from '../../../devservice/src/index.ts';

export const E2E_SERVICE_PORT = 8787;
export const E2E_PASSWORD = 'e2e-demo-password';

export class E2EService {
  private readonly tokenKey = randomBytes(24).toString('hex');
  current: DevService | null = null;
  /** Further options of every start (the media server's address, key and secret). */
  extraOptions: Partial<DevServiceOptions> = {};

  async start(): Promise<void> {
    this.current = await this.listen();
  }

  /** Stops the service (closing every hub connection) and starts it again on the same port. */
  async restart(pauseMs: number, whileDown?: () => Promise<void>): Promise<void> {
    const running = this.running();
    const world = running.context.world;
    await running.close();
    this.current = null;
    await whileDown?.();
    await new Promise((resolve) => setTimeout(resolve, pauseMs));
    const next = await this.listen();
    Object.assign(next.context.world, world);
    this.current = next;
  }

  async close(): Promise<void> {
    await this.current?.close();
    this.current = null;
  }

  private running(): DevService {
    if (!this.current) throw new Error('the local service is not running');
    return this.current;
  }

  private async listen(): Promise<DevService> {
    try {
      return await startDevService({
        port: E2E_SERVICE_PORT,
        testControls: true,
        quiet: true,
        demoPassword: E2E_PASSWORD,
        tokenKey: this.tokenKey,
        ...this.extraOptions,
      });
    } catch (error) {
      if ((error as NodeJS.ErrnoException)?.code === 'EADDRINUSE') {
        throw new Error(
          `port ${E2E_SERVICE_PORT} is taken: the browser build talks to the local service there, so stop whatever listens on it (for example \`make run\`) and run the test again`,
        );
      }
      throw error;
    }
  }
}
