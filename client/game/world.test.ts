// The world buffer and the sampling that draws 120 ms behind: a table of frames and moments.
import { describe, expect, it } from 'vitest';
import { useGameStore, formatPhaseTime } from './gameStore';
import { GameWorld, sampleFrames, type Frame, type Snake } from './world';

const snake = (id: string, points: [number, number][], alive = true): Snake => ({
  id,
  displayName: id,
  alive,
  isBot: false,
  points,
  radius: 10,
  invulnerableSeconds: 0,
});
const heads = (snakes: Snake[] | null) => snakes?.map((s) => [s.id, s.points]) ?? null;

describe('sampling the frames', () => {
  const A: Frame = {
    time: 1000,
    snakes: [
      snake('a', [
        [0, 0],
        [10, 0],
      ]),
      snake('dead', [[0, 0]]),
      snake('grow', [[0, 0]]),
    ],
  };
  const B: Frame = {
    time: 1100,
    snakes: [
      snake('a', [
        [100, 0],
        [110, 0],
      ]),
      snake('dead', [[50, 50]], false),
      snake('grow', [
        [100, 100],
        [90, 100],
      ]),
      snake('new', [[5, 5]]),
    ],
  };
  const cases: [string, Frame[], number, [string, [number, number][]][] | null][] = [
    ['no frames: nothing to draw', [], 5000, null],
    ['one frame: drawn as it is', [A], 5000, heads(A.snakes) as never],
    ['before the first frame: the first', [A, B], 1050, heads(A.snakes) as never],
    ['after the last frame: the last', [A, B], 1300, heads(B.snakes) as never],
    [
      'halfway (now − 120 ms = 1050): points interpolated; a death, a newcomer taken from the newer frame; growth over shared points',
      [A, B],
      1170,
      [
        [
          'a',
          [
            [50, 0],
            [60, 0],
          ],
        ],
        ['dead', [[50, 50]]],
        ['grow', [[50, 50]]],
        ['new', [[5, 5]]],
      ],
    ],
    [
      'exactly on a frame time: that frame, over the points both frames share',
      [A, B],
      1220,
      [
        [
          'a',
          [
            [100, 0],
            [110, 0],
          ],
        ],
        ['dead', [[50, 50]]],
        ['grow', [[100, 100]]],
        ['new', [[5, 5]]],
      ],
    ],
  ];
  for (const [name, frames, now, expected] of cases) {
    it(name, () => expect(heads(sampleFrames(frames, now))).toEqual(expected));
  }

  it('two frames at the same time do not divide by zero', () => {
    const same: Frame[] = [
      { time: 1000, snakes: [snake('a', [[0, 0]])] },
      { time: 1000, snakes: [snake('a', [[10, 0]])] },
      { time: 1000, snakes: [snake('a', [[20, 0]])] },
    ];
    expect(heads(sampleFrames(same, 1200))).toEqual([['a', [[20, 0]]]]);
  });
});

describe('the world buffer', () => {
  it('replaces everything on a full state, adds and drops food on snapshots, and keeps 30 frames', () => {
    const world = new GameWorld();
    world.applyFullState(
      {
        mapSize: 2000,
        food: [
          { id: 'f1', x: 1, y: 2, value: 3 },
          { id: 'f2', x: 0, y: 0, value: 1 },
        ],
        snakes: [snake('a', [[1, 1]])],
      },
      10,
    );
    expect(world.mapSize).toBe(2000);
    for (let i = 0; i < 40; i++)
      world.applySnapshot(
        {
          snakes: [],
          spawnedFood: i === 0 ? [{ id: 'f3', x: 5, y: 5, value: 2 }] : [],
          removedFoodIds: i === 0 ? ['f1'] : [],
        },
        20 + i,
      );
    expect([...world.food.keys()]).toEqual(['f2', 'f3']);
    expect(world.frames.length).toBe(30);
    expect(world.frames[0].time).toBe(30);
    world.applyFullState({ food: [], snakes: [] }, 100);
    expect([world.mapSize, world.food.size, world.frames.length]).toEqual([2000, 0, 1]);
  });
});

describe('the game store', () => {
  it('keeps the winner of a round: an empty name or a zero score still wins; a round start clears it', () => {
    const game = useGameStore.getState();
    game.gameJoined('v1', false);
    const steps: [Record<string, unknown>, { name: string; score: number } | null][] = [
      [
        { type: 'roundEnded', winnerName: 'Deniz', winnerScore: 7 },
        { name: 'Deniz', score: 7 },
      ],
      [
        { type: 'roundEnded', winnerName: 'Mert' },
        { name: 'Deniz', score: 7 },
      ],
      [{ type: 'somethingElse' }, { name: 'Deniz', score: 7 }],
      [{ type: 'roundStarted' }, null],
      [
        { type: 'roundEnded', winnerName: '', winnerScore: 0 },
        { name: '', score: 0 },
      ],
    ];
    for (const [event, winner] of steps) {
      useGameStore.getState().applyGameEvent(event);
      expect(useGameStore.getState().lastWinner).toEqual(winner);
    }
  });

  it('shows the time left as minutes and two-digit seconds', () => {
    expect([75, 0, -4, 600, 9.7].map(formatPhaseTime)).toEqual(['1:15', '0:00', '0:00', '10:00', '0:09']);
  });
});
