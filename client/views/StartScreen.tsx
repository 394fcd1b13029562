import mark from '../../assets/icons/icon-128.png';
import { appVersion } from '../buildSettings';

/** Shown while the application boots. */
export function StartScreen() {
  return (
    <main className="start-screen">
      <img className="start-screen__mark" src={mark} alt="" draggable={false} />
      <h1 className="start-screen__title">Corvane</h1>
      <span className="start-screen__version">v{appVersion}</span>
    </main>
  );
}
