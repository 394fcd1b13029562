// The local service for the shell's browser tests, restartable on the same port: a restart keeps
// the signing key and hands the stored state (users, sessions, servers) to the new instance, the
// way a real service comes back from a restart with its database.
import { randomBytes } from 'node:crypto';
import { startDevService, type DevService } from '../../../devservice/src/index.ts';
import { E2E_PASSWORD, E2E_SERVICE_PORT } from './devService.ts';

export class RestartableService {
  private readonly tokenKey = randomBytes(24).toString('hex');
  current!: DevService;

  async start(): Promise<void> {
    this.current = await this.listen();
  }

  get url(): string {
    return this.current.url;
  }

  /** Stops the service (closing every hub connection) and starts it again on the same port. */
  async restart(pauseMs: number, whileDown?: () => Promise<void>): Promise<void> {
    const world = this.current.context.world;
    await this.current.close();
    await whileDown?.();
    await new Promise((resolve) => setTimeout(resolve, pauseMs));
    const next = await this.listen();
    Object.assign(next.context.world, world);
    this.current = next;
  }

  async close(): Promise<void> {
    await this.current?.close();
  }

  /** Calls a test control route. */
  async control(method: string, path: string, body?: unknown): Promise<unknown> {
    const response = await fetch(this.url + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}`);
    const text = await response.text();
    return text ? (JSON.parse(text) as unknown) : null;
  }

  private async listen(): Promise<DevService> {
    try {
      return await startDevService({ port: E2E_SERVICE_PORT, testControls: true, quiet: true, demoPassword: E2E_PASSWORD, tokenKey: this.tokenKey });
    } catch (error) {
      if ((error as NodeJS.ErrnoException)?.code === 'EADDRINUSE')
        throw new Error(`port ${E2E_SERVICE_PORT} is taken: stop whatever listens on it (for example \`make run\`) and run the test again`);
      throw error;
    }
  }
}
