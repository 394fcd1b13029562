// Fastify application: CORS, errors in the service's shape, bearer authentication, test hooks.
import Fastify, { type FastifyInstance, type FastifyReply, type FastifyRequest } from 'fastify';
import { ApiError } from './errors.js';
import { redact, type Context } from './context.js';

declare module 'fastify' {
  interface FastifyRequest {
    userId: string;
  }
  interface FastifyContextConfig {
    /** No bearer token needed. */
    public?: boolean;
    /** Error code of a request that fails schema validation. */
    invalidCode?: string;
  }
}

const LOOPBACK_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost)(:\d{1,5})?$/;
export const APP_ORIGIN = 'app://corvane';

/** Origins allowed to call the service from a page: the host's application origin and loopback pages. */
export function originAllowed(origin: string | undefined): boolean {
  if (origin === undefined) return true;
  return origin === APP_ORIGIN || LOOPBACK_ORIGIN.test(origin);
}

const ALLOWED_HEADERS = 'Authorization, Content-Type, X-Refresh-Token, X-Requested-With, X-SignalR-User-Agent';
const ALLOWED_METHODS = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';

export function isLoopback(ip: string) {
  return ip === '127.0.0.1' || ip === '::1' || ip === '::ffff:127.0.0.1';
}

function pathMatches(pattern: string, path: string) {
  return pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : pattern === path;
}

/** Deepest nesting of arrays and objects a JSON body may have. */
export const MAX_JSON_DEPTH = 64;
const utf8 = new TextDecoder('utf-8', { fatal: true });
/** A surrogate that is not half of a pair. */
const LONE_SURROGATE = /\p{Cs}/u;
const malformed = (message: string) => new ApiError(400, 'common.malformed_json', message);

/**
 * A JSON body as a value, or undefined when it is empty. Refuses bytes that are not UTF-8, text
 * (keys included) with a lone surrogate, and nesting deeper than MAX_JSON_DEPTH, so no route,
 * log or stored record ever holds text that cannot be written back out.
 */
export function parseJsonBody(body: Buffer): unknown {
  let text: string;
  try {
    text = utf8.decode(body);
  } catch {
    throw malformed('The request body is not valid UTF-8.');
  }
  if (text.trim() === '') return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw malformed('The request body is not valid JSON.');
  }
  const stack: [unknown, number][] = [[value, 0]];
  while (stack.length > 0) {
    const [v, depth] = stack.pop()!;
    if (typeof v === 'string') {
      if (LONE_SURROGATE.test(v)) throw malformed('The request body holds text with a lone surrogate.');
    } else if (v !== null && typeof v === 'object') {
      if (depth >= MAX_JSON_DEPTH) throw malformed(`The request body is nested deeper than ${MAX_JSON_DEPTH} levels.`);
      for (const [k, item] of Object.entries(v)) {
        if (LONE_SURROGATE.test(k)) throw malformed('The request body holds text with a lone surrogate.');
        stack.push([item, depth + 1]);
      }
    }
  }
  return value;
}

export function createApp(ctx: Context): FastifyInstance {
  const app = Fastify({
    logger: false,
    bodyLimit: ctx.opts.bodyLimit,
    // A request whose body never arrives in full (shorter than its Content-Length, or dripping in)
    // is answered 408 and its connection closed, so it cannot hold the server.
    requestTimeout: ctx.opts.requestTimeoutMs,
    http: {
      headersTimeout: ctx.opts.requestTimeoutMs,
      connectionsCheckingInterval: Math.min(1000, ctx.opts.requestTimeoutMs),
    },
    ajv: { customOptions: { coerceTypes: false, removeAdditional: true, useDefaults: false, allErrors: false } },
    // Malformed addresses (bad percent-encoding) answer in the service's error shape too.
    frameworkErrors: (error, _req, reply) => {
      (reply as unknown as FastifyReply).code(400).send({ code: 'common.request_invalid', message: error.message });
    },
  });
  app.decorateRequest('userId', '');
  app.addHook('onRoute', (route) => {
    for (const method of [route.method].flat()) if (method !== 'HEAD') ctx.routes.push({ method, url: route.url });
  });

  // JSON bodies: an empty body counts as none (the client sends the JSON content type on every request).
  app.removeContentTypeParser('application/json');
  app.addContentTypeParser('application/json', { parseAs: 'buffer' }, (_req, body, done) => {
    try {
      done(null, parseJsonBody(body as Buffer));
    } catch (e) {
      done(e as Error, undefined);
    }
  });

  // CORS for exactly the allowed origins; credentials are allowed, so the origin is echoed, never '*'.
  app.addHook('onRequest', async (req, reply) => {
    const origin = req.headers.origin;
    if (origin && originAllowed(origin)) {
      reply.header('Access-Control-Allow-Origin', origin);
      reply.header('Access-Control-Allow-Credentials', 'true');
      reply.header('Vary', 'Origin');
    }
  });
  app.options('*', { config: { public: true } }, async (req, reply) => {
    const origin = req.headers.origin;
    if (!origin || !originAllowed(origin)) {
      return reply
        .code(403)
        .send({ code: 'common.origin_forbidden', message: 'This origin may not call the service.' });
    }
    reply.header('Access-Control-Allow-Methods', ALLOWED_METHODS);
    reply.header('Access-Control-Allow-Headers', ALLOWED_HEADERS);
    reply.header('Access-Control-Max-Age', '600');
    return reply.code(204).send();
  });

  if (ctx.opts.testControls) {
    // Failures injected by the test controls, matched by method and path.
    app.addHook('onRequest', async (req, reply) => {
      const path = req.url.split('?')[0];
      if (path.startsWith('/__test/') || req.method === 'OPTIONS') return;
      const f = ctx.failures.find((x) => (x.method === '*' || x.method === req.method) && pathMatches(x.path, path));
      if (!f) return;
      if (f.remaining !== null && --f.remaining <= 0) ctx.failures.splice(ctx.failures.indexOf(f), 1);
      if (f.delayMs > 0) await new Promise((r) => setTimeout(r, f.delayMs));
      if (f.drop) {
        reply.hijack();
        req.raw.socket.destroy();
        return;
      }
      if (f.status !== null) {
        return reply
          .code(f.status)
          .send({ code: f.code ?? 'devservice.injected_failure', message: f.message ?? 'Injected failure.' });
      }
    });
    app.addHook('onResponse', async (req, reply) => {
      const path = req.url.split('?')[0];
      if (path.startsWith('/__test/') || req.method === 'OPTIONS') return;
      ctx.requestLog.push({
        at: new Date().toISOString(),
        method: req.method,
        path,
        query: redact({ ...(req.query as Record<string, string>) }) as Record<string, string>,
        body: redact(req.body),
        hasBearer: !!ctx.bearer(req),
        status: reply.statusCode,
      });
      if (ctx.requestLog.length > 5000) ctx.requestLog.splice(0, ctx.requestLog.length - 5000);
    });
  }

  app.addHook('preValidation', async (req) => {
    if (req.body === undefined && req.method !== 'GET' && req.method !== 'HEAD' && req.method !== 'OPTIONS') {
      const ct = String(req.headers['content-type'] ?? '');
      if (ct === '' || ct.startsWith('application/json')) req.body = {};
    }
  });

  app.addHook('preHandler', async (req) => {
    if (req.is404 || req.routeOptions.config?.public) return;
    req.userId = ctx.requireUser(req);
  });

  app.setErrorHandler((error: unknown, req: FastifyRequest, reply: FastifyReply) => {
    if (error instanceof ApiError) return reply.code(error.status).send(error.toBody());
    const e = error as {
      validation?: unknown;
      code?: string;
      statusCode?: number;
      message?: string;
      validationContext?: string;
    };
    if (e.validation) {
      const code = req.routeOptions.config?.invalidCode ?? 'common.request_invalid';
      return reply.code(400).send({
        code,
        message: `Invalid ${e.validationContext ?? 'request'}: ${e.message}`,
        metadata: { part: e.validationContext ?? null },
      });
    }
    if (e.code === 'FST_ERR_CTP_BODY_TOO_LARGE') {
      return reply.code(413).send({
        code: 'common.payload_too_large',
        message: 'The request body is too large.',
        metadata: { limitBytes: ctx.opts.bodyLimit },
      });
    }
    if (e.code === 'FST_ERR_CTP_INVALID_MEDIA_TYPE') {
      return reply
        .code(415)
        .send({ code: 'common.unsupported_media_type', message: 'This content type is not accepted here.' });
    }
    if (typeof e.statusCode === 'number' && e.statusCode >= 400 && e.statusCode < 500) {
      return reply.code(e.statusCode).send({ code: 'common.request_invalid', message: e.message ?? 'Bad request.' });
    }
    if (!ctx.opts.quiet) console.error('[devservice] unexpected error', req.method, req.url.split('?')[0], error);
    return reply.code(500).send({ code: 'common.internal_error', message: 'An unexpected error occurred.' });
  });

  app.setNotFoundHandler((req, reply) => {
    const path = req.url.split('?')[0];
    if (path.startsWith('/api/')) {
      return reply
        .code(404)
        .send({ code: 'devservice.not_implemented', message: `devservice does not serve ${req.method} ${path}.` });
    }
    return reply.code(404).send({ code: 'common.not_found', message: 'Not found.' });
  });

  return app;
}
