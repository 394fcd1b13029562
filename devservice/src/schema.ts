// Small JSON-schema builders for route bodies, queries and parameters (validated by Fastify's Ajv).

export const str = (minLength = 0, maxLength = 4000) => ({ type: 'string', minLength, maxLength });
export const nullableStr = (maxLength = 4000) => ({ type: ['string', 'null'], maxLength });
export const bool = { type: 'boolean' };
export const int = (minimum = 0, maximum = 1_000_000) => ({ type: 'integer', minimum, maximum });
export const nullableInt = (minimum = 0, maximum = 1_000_000) => ({ type: ['integer', 'null'], minimum, maximum });
export const id = { type: 'string', minLength: 1, maxLength: 100 };
export const ids = (maxItems = 100) => ({ type: 'array', items: id, maxItems });
export const enumOf = (values: readonly string[]) => ({ type: 'string', enum: [...values] });
export const list = (items: object, maxItems = 100) => ({ type: 'array', items, maxItems });

export function obj(properties: Record<string, object>, required: string[] = []) {
  return { type: 'object', properties, required, additionalProperties: false };
}

/** Query values arrive as text; numbers are checked as digit strings and converted by the handler. */
export const qInt = { type: 'string', pattern: '^[0-9]{1,6}$' };
export const qBool = { type: 'string', enum: ['true', 'false'] };

export function params(...names: string[]) {
  return obj(Object.fromEntries(names.map((n) => [n, id])), names);
}

export const uploadBody = obj({ fileName: str(1, 255), contentType: str(1, 255), size: int(0, 2 ** 40) }, [
  'fileName',
  'contentType',
  'size',
]);
