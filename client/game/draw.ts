// Drawing one moment of the game on a 2D canvas, in CSS pixels: the camera follows the user's own
// snake (else the first living player, else the first snake), then the border, the food in view
// and the snakes with their names.
import type { GameWorld, Snake } from './world';

export const GAME_COLOURS = {
  background: '#0d1117',
  border: '#30363d',
  food: '#e3b341',
  own: '#58a6ff',
  bot: '#8b949e',
  other: '#3fb950',
  name: '#e6edf3',
} as const;

const FOOD_MARGIN = 20;

/** The snake the camera follows. */
export function focusSnake(snakes: readonly Snake[], userId: string | null): Snake | null {
  return snakes.find((s) => s.id === userId && s.alive) ?? snakes.find((s) => s.alive && !s.isBot) ?? snakes[0] ?? null;
}

export function drawGame(
  g: CanvasRenderingContext2D,
  world: GameWorld,
  snakes: readonly Snake[] | null,
  width: number,
  height: number,
  userId: string | null,
): void {
  g.fillStyle = GAME_COLOURS.background;
  g.fillRect(0, 0, width, height);
  if (!snakes) return;
  const focus = focusSnake(snakes, userId);
  const head = focus?.points[0];
  const cx = head ? head[0] : world.mapSize / 2;
  const cy = head ? head[1] : world.mapSize / 2;
  const sx = (x: number) => x - cx + width / 2;
  const sy = (y: number) => y - cy + height / 2;

  g.strokeStyle = GAME_COLOURS.border;
  g.lineWidth = 4;
  g.strokeRect(sx(0), sy(0), world.mapSize, world.mapSize);

  g.fillStyle = GAME_COLOURS.food;
  for (const food of world.food.values()) {
    const x = sx(food.x);
    const y = sy(food.y);
    if (x < -FOOD_MARGIN || y < -FOOD_MARGIN || x > width + FOOD_MARGIN || y > height + FOOD_MARGIN) continue;
    g.beginPath();
    g.arc(x, y, 2 + food.value, 0, Math.PI * 2);
    g.fill();
  }

  g.lineCap = 'round';
  g.lineJoin = 'round';
  g.font = '12px Inter, sans-serif';
  g.textAlign = 'center';
  for (const snake of snakes) {
    if (!snake.alive || snake.points.length === 0) continue;
    g.globalAlpha = snake.invulnerableSeconds > 0 ? 0.5 : 1;
    g.strokeStyle = snake.id === userId ? GAME_COLOURS.own : snake.isBot ? GAME_COLOURS.bot : GAME_COLOURS.other;
    g.lineWidth = 2 * snake.radius;
    g.beginPath();
    snake.points.forEach(([x, y], i) => (i === 0 ? g.moveTo(sx(x), sy(y)) : g.lineTo(sx(x), sy(y))));
    // A single point still shows as a dot.
    if (snake.points.length === 1) g.lineTo(sx(snake.points[0][0]) + 0.01, sy(snake.points[0][1]));
    g.stroke();
    g.globalAlpha = 1;
    g.fillStyle = GAME_COLOURS.name;
    g.fillText(snake.displayName, sx(snake.points[0][0]), sy(snake.points[0][1]) - snake.radius - 8);
  }
  g.globalAlpha = 1;
}
