// "Download PDF": the shell prints the page's print sheet (printScore.ts) into a new PDF file of
// the download folder, without a dialog, and tells the page when the file is complete.
import { invoke } from '../bridge/bridge';

/** The shell's event at the end of a print to PDF; its detail is JSON {path, ok, error}. */
const PDF_FINISHED_EVENT = 'cantora-pdf-finished';

interface PdfFinished {
  path: string;
  ok: boolean;
  error: string;
}

/** The last component of a path, as the status line names the file. */
function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/**
 * Prints the prepared print sheet to `${stem}.pdf` in the download folder (a free name: an existing
 * file is never replaced) and answers the status line's text for the outcome.
 */
export async function printSheetToPdf(stem: string): Promise<string> {
  // Ends heard so far by path: the shell answers before the print can end, but this keeps the
  // order of the two from mattering.
  const heard = new Map<string, PdfFinished>();
  let wake = () => {};
  const onEnd = (event: Event) => {
    try {
      const finished = JSON.parse((event as CustomEvent<string>).detail) as PdfFinished;
      heard.set(finished.path, finished);
      wake();
    } catch {
      // Not an answer this page can read.
    }
  };
  document.addEventListener(PDF_FINISHED_EVENT, onEnd);
  try {
    let started: { path: string };
    try {
      started = await invoke<{ path: string }>('print_page_to_pdf', { fileName: `${stem}.pdf` });
    } catch (error) {
      return `Could not write the PDF: ${String(error)}`;
    }
    while (!heard.has(started.path)) await new Promise<void>((resolve) => (wake = resolve));
    const end = heard.get(started.path)!;
    return end.ok
      ? `Saved ${baseName(end.path)} to the download folder.`
      : `Could not write the PDF: ${end.error}`;
  } finally {
    document.removeEventListener(PDF_FINISHED_EVENT, onEnd);
  }
}
