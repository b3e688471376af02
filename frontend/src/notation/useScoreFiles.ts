// Score files: the two downloads, the attach action, and showing a score made in the page.
import { useCallback, useMemo } from 'react';
import {
  attachSummaryOf,
  buildGpFile,
  buildMidiFile,
  downloadFile,
  scoreExporter,
  scoreFileStem,
  type ScoreExporter,
} from './scoreFiles';
import type { Score } from './engine';
import { buildMusicXmlFile } from './musicXml';
import { printSheetToFile, printSheetToPdf } from './pdfExport';
import { preparePrintSheet, printScore } from './printScore';
import type { NotationEditorController } from './useNotationEditor';

export interface ScoreFileActions {
  /** Replaces the shown score with one built in the page (a transcription), as an import does. */
  replaceScore: (score: Score, status: string) => void;
  downloadGp: () => void;
  downloadMidi: () => void;
  downloadMusicXml: () => void;
  /** Opens the system's print dialog with the score alone. */
  print: () => void;
  /** Writes the score as printed into a PDF file of the download folder (desktop only). */
  downloadPdf: () => void;
  attach: () => void;
  /** The shown score as a Guitar Pro file, built now; null before the first score. */
  gpFile: () => File | null;
  /** The shown score as a MIDI file, built now; null before the first score. */
  midiFile: () => File | null;
  /** The shown score as an uncompressed MusicXML file, built now; null before the first score. */
  musicXmlFile: () => File | null;
  /** The shown score as printed, as a PDF file made by the shell now; null before the first score. */
  pdfFile: () => Promise<File | null>;
}

export function useScoreFiles(
  editor: NotationEditorController,
  trackTitle: string,
  onAttachSources: (gpFile: File, midiFile: File, summary: string) => void,
): ScoreFileActions {
  const { currentScore, kitSettings, latestState, setStatus, showScore } = editor;

  const stem = useCallback(
    () => scoreFileStem(trackTitle, currentScore()?.title),
    [trackTitle, currentScore],
  );
  const exporter = useCallback((): ScoreExporter | null => {
    const settings = kitSettings();
    return settings ? scoreExporter(settings) : null;
  }, [kitSettings]);
  const gpFile = useCallback(
    () => buildGpFile(exporter(), currentScore(), stem()),
    [exporter, currentScore, stem],
  );
  const midiFile = useCallback(
    () => buildMidiFile(exporter(), currentScore(), stem()),
    [exporter, currentScore, stem],
  );
  const musicXmlFile = useCallback(() => buildMusicXmlFile(currentScore(), stem()), [currentScore, stem]);
  const pdfFile = useCallback(async () => {
    const score = currentScore();
    const settings = kitSettings();
    if (!score || !settings) return null;
    await preparePrintSheet(score, latestState().cursorTrack, settings);
    return printSheetToFile(stem());
  }, [currentScore, kitSettings, latestState, stem]);

  return useMemo<ScoreFileActions>(() => {
    return {
      replaceScore: (score, status) => {
        if (showScore(score, status)) setStatus(status);
      },
      downloadGp: () => {
        const file = gpFile();
        if (file) downloadFile(file);
      },
      downloadMidi: () => {
        const file = midiFile();
        if (file) downloadFile(file);
      },
      gpFile,
      midiFile,
      musicXmlFile,
      pdfFile,
      downloadMusicXml: () => {
        const file = musicXmlFile();
        if (file) downloadFile(file);
      },
      print: () => {
        const score = currentScore();
        const settings = kitSettings();
        if (!score || !settings) return;
        printScore(score, latestState().cursorTrack, settings).catch(() =>
          setStatus('Could not prepare the score for printing.'),
        );
      },
      downloadPdf: () => {
        const score = currentScore();
        const settings = kitSettings();
        if (!score || !settings) return;
        const name = stem();
        preparePrintSheet(score, latestState().cursorTrack, settings)
          .then(() => printSheetToPdf(name))
          .then(setStatus, () => setStatus('Could not prepare the score for printing.'));
      },
      attach: () => {
        const gp = gpFile();
        const mid = midiFile();
        const score = currentScore();
        if (!gp || !mid || !score) return;
        onAttachSources(gp, mid, attachSummaryOf(score));
        setStatus('Attached .gp and .mid files to submission.');
      },
    };
  }, [
    currentScore,
    kitSettings,
    latestState,
    setStatus,
    showScore,
    gpFile,
    midiFile,
    musicXmlFile,
    pdfFile,
    stem,
    onAttachSources,
  ]);
}
