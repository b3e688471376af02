import { restoreOfferText } from './savedWork';

interface Props {
  savedAt: Date;
  onRestore: () => void;
  onDiscard: () => void;
}

/** The one-time offer of work saved before the page was last closed. */
export function RecoveryOffer({ savedAt, onRestore, onDiscard }: Props) {
  return (
    <div
      role="alertdialog"
      aria-label="Unsaved work"
      className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-accent bg-paper px-5 py-3 text-sm"
    >
      <p>{restoreOfferText(savedAt)}</p>
      <div className="flex gap-2">
        <button type="button" className="btn-primary" onClick={onRestore}>
          Restore
        </button>
        <button
          type="button"
          className="control-hover rounded-full border border-rule px-4 py-2 text-xs"
          onClick={onDiscard}
        >
          Discard
        </button>
      </div>
    </div>
  );
}
