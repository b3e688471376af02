// What the archive package will hold, with sizes, before it is written.
import { sizeText } from './workModel';
import type { PackageItem } from './workPackage';

export interface PackageChecklistProps {
  items: readonly PackageItem[];
  onExport: () => void;
  onCancel: () => void;
}

export function PackageChecklist({ items, onExport, onCancel }: PackageChecklistProps) {
  return (
    <div
      role="dialog"
      aria-label="Package contents"
      className="rounded-xl border border-accent bg-paper px-5 py-3 text-sm"
    >
      <p>The archive package will hold:</p>
      <ul aria-label="Package checklist" className="my-2 text-xs">
        {items.map((item) => (
          <li key={item.name}>
            ☑ {item.name}
            {item.bytes !== null && <span className="text-muted"> · {sizeText(item.bytes)}</span>}
          </li>
        ))}
      </ul>
      <div className="flex gap-2">
        <button type="button" className="btn-primary" onClick={onExport}>
          Export Package
        </button>
        <button
          type="button"
          className="control-hover rounded-full border border-rule px-4 py-2 text-xs"
          onClick={onCancel}
        >
          Cancel
        </button>
      </div>
    </div>
  );
}
