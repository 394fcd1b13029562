// The Turkish dictionary.
export { tr as default, tr } from './index';
