// The studio page: the one page the application shows.
export { StudioPage } from './StudioPage';
