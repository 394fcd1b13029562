// The voice-channel game in the voice view: the canvas that draws the world 120 ms behind, with
// steering by the mouse (boost while a button is held), and the heads-up display with the
// leaderboard, the phase's status line and the leave button.
import { useEffect, useRef } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { drawGame } from '../../game/draw';
import { currentGameWorld, leaveGame, sendGameInput } from '../../game/gameHub';
import { formatPhaseTime, useGameStore } from '../../game/gameStore';
import { formatNumber, useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';

const INPUT_PERIOD_MS = 50;

export function GameView() {
  const { t, locale } = useTranslation();
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const steering = useRef({ angle: 0, boost: false });
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const { phase, secondsLeft, leaderboard, winner, spectator } = useGameStore(
    useShallow((s) => ({
      phase: s.phase,
      secondsLeft: s.phaseSecondsLeft,
      leaderboard: s.leaderboard,
      winner: s.lastWinner,
      spectator: s.isSpectator,
    })),
  );

  // Drawing: every animation frame, at the canvas element's size and the screen's pixel ratio.
  useEffect(() => {
    const canvas = canvasRef.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    let frame = 0;
    const draw = () => {
      frame = requestAnimationFrame(draw);
      const ratio = window.devicePixelRatio || 1;
      const width = canvas.clientWidth;
      const height = canvas.clientHeight;
      if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
      }
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      const world = currentGameWorld();
      if (world) drawGame(g, world, world.sample(performance.now()), width, height, userId);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [userId]);

  // Steering: sent every 50 ms, changed or not; spectators send nothing.
  useEffect(() => {
    if (spectator) return;
    const release = () => (steering.current.boost = false);
    window.addEventListener('mouseup', release);
    const timer = setInterval(() => sendGameInput(steering.current.angle, steering.current.boost), INPUT_PERIOD_MS);
    return () => {
      clearInterval(timer);
      window.removeEventListener('mouseup', release);
    };
  }, [spectator]);

  const steer = (event: React.MouseEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    steering.current.angle = Math.atan2(
      event.clientY - (box.top + box.height / 2),
      event.clientX - (box.left + box.width / 2),
    );
  };

  const status =
    phase === 'intermission'
      ? winner !== null
        ? `${t('game.snake.winner')}: ${winner.name} (${formatNumber(winner.score, undefined, locale)})`
        : t('game.snake.intermission')
      : formatPhaseTime(secondsLeft);

  return (
    <div className="game-view" data-phase={phase}>
      <div className="game-view__hud">
        <section className="game-view__leaderboard" aria-label={t('game.snake.leaderboard')}>
          <h3>{t('game.snake.leaderboard')}</h3>
          <ol>
            {leaderboard.map((entry) => (
              <li key={entry.id} data-player-id={entry.id} className={entry.id === userId ? 'is-self' : undefined}>
                <span className="game-view__player">{entry.displayName}</span>
                <span className="game-view__score">{formatNumber(entry.score, undefined, locale)}</span>
              </li>
            ))}
          </ol>
        </section>
        <div className="game-view__side">
          <p className="game-view__status" role="status">
            {status}
          </p>
          <button
            type="button"
            className="ui-button ui-button--secondary ui-button--small game-view__leave"
            onClick={() => void leaveGame()}
          >
            {t('game.snake.leave')}
          </button>
        </div>
      </div>
      <canvas
        ref={canvasRef}
        className="game-view__canvas"
        onMouseMove={spectator ? undefined : steer}
        onMouseDown={spectator ? undefined : () => (steering.current.boost = true)}
      />
    </div>
  );
}
