// The English dictionary.
export { en as default, en } from './index';
