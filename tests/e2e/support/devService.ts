// The local service on the port the local build profile points the client at, either in-process
// (`E2EService`, whose state tests can reach through `current.context`) or as a real child process
// with a data folder (`E2EProcessService`). Both restart on the same port and come back with what
// users did, the way a real service comes back from a restart with its database.
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startDevService, type DevService, type DevServiceOptions } from '../../../devservice/src/index.ts';
import { spawnDevService, type ServiceProcess } from '../../../devservice/src/spawn.ts';

export const E2E_SERVICE_PORT = 8787;
export const E2E_PASSWORD = 'e2e-demo-password';

/** What the fixture needs of the local service, however it runs. */
export interface LocalService {
  start(): Promise<void>;
  /** Stops the service (closing every hub connection), runs `whileDown`, waits `pauseMs` and starts it again. */
  restart(pauseMs: number, whileDown?: () => Promise<void>): Promise<void>;
  close(): Promise<void>;
  /** Further options of every start (the media server's address, key and secret). */
  extraOptions: Partial<DevServiceOptions>;
}

const portTaken = () =>
  new Error(
    `port ${E2E_SERVICE_PORT} is taken: the browser build talks to the local service there, so stop whatever listens on it (for example \`make run\`) and run the test again`,
  );

/** In-process: a restart keeps the signing key and hands the state to the new instance. */
export class E2EService implements LocalService {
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
      if ((error as NodeJS.ErrnoException)?.code === 'EADDRINUSE') throw portTaken();
      throw error;
    }
  }
}

export interface ProcessRestartOptions {
  /** SIGTERM (default) lets the service write its pending state; SIGKILL keeps only what was already written. */
  signal?: 'SIGTERM' | 'SIGKILL';
}

/**
 * A real devservice process with a data folder of its own (removed by `close`). A restart ends the
 * process and starts a new one on the same port and folder: everything comes back from disk,
 * including the token key, so signed-in clients keep their tokens.
 */
export class E2EProcessService implements LocalService {
  readonly url = `http://127.0.0.1:${E2E_SERVICE_PORT}`;
  dataDir = '';
  current: ServiceProcess | null = null;
  /** Of these, the media server's address, key and secret reach the process as its settings. */
  extraOptions: Partial<DevServiceOptions> = {};

  async start(): Promise<void> {
    this.dataDir ||= await mkdtemp(path.join(os.tmpdir(), 'corvane-e2e-service-'));
    this.current = await this.spawn();
  }

  async restart(pauseMs: number, whileDown?: () => Promise<void>, options: ProcessRestartOptions = {}): Promise<void> {
    if (!this.current) throw new Error('the local service is not running');
    const exit = await this.current.stop(options.signal ?? 'SIGTERM');
    if (options.signal !== 'SIGKILL' && exit.code !== 0)
      throw new Error(`the local service stopped badly (${exit.signal ?? exit.code}):\n${this.current.output()}`);
    this.current = null;
    await whileDown?.();
    await new Promise((resolve) => setTimeout(resolve, pauseMs));
    this.current = await this.spawn();
  }

  async close(): Promise<void> {
    await this.current?.stop('SIGTERM');
    this.current = null;
    if (this.dataDir) await rm(this.dataDir, { recursive: true, force: true });
    this.dataDir = '';
  }

  private async spawn(): Promise<ServiceProcess> {
    try {
      return await spawnDevService({
        DEVSERVICE_PORT: String(E2E_SERVICE_PORT),
        DEVSERVICE_DATA_DIR: this.dataDir,
        DEVSERVICE_TEST_CONTROLS: '1',
        DEVSERVICE_DEMO_PASSWORD: E2E_PASSWORD,
        ...(this.extraOptions.mediaUrl ? { DEVSERVICE_MEDIA_URL: this.extraOptions.mediaUrl } : {}),
        ...(this.extraOptions.mediaKey ? { DEVSERVICE_MEDIA_KEY: this.extraOptions.mediaKey } : {}),
        ...(this.extraOptions.mediaSecret ? { DEVSERVICE_MEDIA_SECRET: this.extraOptions.mediaSecret } : {}),
      });
    } catch (error) {
      if (String(error).includes('EADDRINUSE')) throw portTaken();
      throw error;
    }
  }
}
