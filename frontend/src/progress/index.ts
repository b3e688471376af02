// Long native work shown while it runs: its name, how far it has come, and Cancel where it can stop.
export { WorkProgressBars } from './WorkProgressBars';
