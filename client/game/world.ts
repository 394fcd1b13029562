// The game world of one connection: the map size, the food and the last frames of snakes, each
// with the local time it arrived. Drawing samples it 120 ms in the past, between two frames.

export interface Food {
  id: string;
  x: number;
  y: number;
  value: number;
}

export interface Snake {
  id: string;
  displayName: string;
  alive: boolean;
  isBot: boolean;
  points: [number, number][];
  radius: number;
  invulnerableSeconds: number;
}

export interface Frame {
  time: number;
  snakes: Snake[];
}

export const DEFAULT_MAP_SIZE = 4000;
export const MAX_FRAMES = 30;
export const RENDER_DELAY_MS = 120;

type Payload = Record<string, unknown>;

const finite = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

function foodOf(value: unknown): Food | null {
  if (typeof value !== 'object' || value === null) return null;
  const item = value as Payload;
  if (typeof item.id !== 'string' && typeof item.id !== 'number') return null;
  return { id: String(item.id), x: finite(item.x, 0), y: finite(item.y, 0), value: finite(item.value, 1) };
}

function snakesOf(value: unknown): Snake[] {
  if (!Array.isArray(value)) return [];
  const out: Snake[] = [];
  for (const raw of value) {
    if (typeof raw !== 'object' || raw === null) continue;
    const s = raw as Payload;
    if (typeof s.id !== 'string' && typeof s.id !== 'number') continue;
    const points = Array.isArray(s.points)
      ? s.points
          .filter((p): p is [number, number] => Array.isArray(p) && Number.isFinite(p[0]) && Number.isFinite(p[1]))
          .map((p) => [p[0], p[1]] as [number, number])
      : [];
    out.push({
      id: String(s.id),
      displayName: typeof s.displayName === 'string' ? s.displayName : '',
      alive: s.alive === true,
      isBot: s.isBot === true,
      points,
      radius: finite(s.radius, 10),
      invulnerableSeconds: finite(s.invulnerableSeconds, 0),
    });
  }
  return out;
}

export class GameWorld {
  mapSize = DEFAULT_MAP_SIZE;
  readonly food = new Map<string, Food>();
  frames: Frame[] = [];

  /** A full state replaces everything: map size, food and the frames (one, at `time`). */
  applyFullState(state: Payload, time: number): void {
    this.mapSize = finite(state.mapSize, this.mapSize);
    this.food.clear();
    for (const raw of Array.isArray(state.food) ? state.food : []) {
      const item = foodOf(raw);
      if (item) this.food.set(item.id, item);
    }
    this.frames = [{ time, snakes: snakesOf(state.snakes) }];
  }

  /** A snapshot adds and removes food and appends a frame; only the last 30 frames are kept. */
  applySnapshot(snapshot: Payload, time: number): void {
    for (const raw of Array.isArray(snapshot.spawnedFood) ? snapshot.spawnedFood : []) {
      const item = foodOf(raw);
      if (item) this.food.set(item.id, item);
    }
    for (const id of Array.isArray(snapshot.removedFoodIds) ? snapshot.removedFoodIds : [])
      this.food.delete(String(id));
    this.frames.push({ time, snakes: snakesOf(snapshot.snakes) });
    if (this.frames.length > MAX_FRAMES) this.frames.splice(0, this.frames.length - MAX_FRAMES);
  }

  /** The snakes to draw at `now`: interpolated at now − 120 ms between the frames around it. */
  sample(now: number): Snake[] | null {
    return sampleFrames(this.frames, now);
  }
}

export function sampleFrames(frames: readonly Frame[], now: number): Snake[] | null {
  if (frames.length === 0) return null;
  const target = now - RENDER_DELAY_MS;
  const index = frames.findIndex((frame) => frame.time >= target);
  if (index === 0) return frames[0].snakes;
  if (index === -1) return frames[frames.length - 1].snakes;
  const a = frames[index - 1];
  const b = frames[index];
  const fraction = (target - a.time) / Math.max(1, b.time - a.time);
  const before = new Map(a.snakes.map((snake) => [snake.id, snake]));
  return b.snakes.map((snake) => {
    const old = before.get(snake.id);
    if (!old || !old.alive || !snake.alive) return snake;
    const count = Math.min(old.points.length, snake.points.length);
    const points: [number, number][] = [];
    for (let i = 0; i < count; i++) {
      const [ax, ay] = old.points[i];
      const [bx, by] = snake.points[i];
      points.push([ax + (bx - ax) * fraction, ay + (by - ay) * fraction]);
    }
    return { ...snake, points };
  });
}
