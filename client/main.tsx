import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/base.css';
import { loadLanguage } from './i18n/translate';
import { currentLocale } from './i18n/locale';
import { App } from './views/App';

const root = document.getElementById('root');
if (!root) throw new Error('the page has no #root element');

// Only the interface language's texts come before the first paint; the page never shows a key.
await loadLanguage(currentLocale()).catch((failure: unknown) =>
  console.warn('[app] loading the interface language failed', failure),
);

createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
