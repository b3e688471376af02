// What the page may use of work recovery: the autosave-and-restore hook and its offer.
export { RecoveryOffer } from './RecoveryOffer';
export { useRecovery } from './useRecovery';
export { journalKey } from './workStore';
