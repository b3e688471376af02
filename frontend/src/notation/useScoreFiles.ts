// Score files and whole-score playback: import, the two downloads, the attach action and the
// playback controls' writes to the engine.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { deserialiseScore, PLAYBACK_UNAVAILABLE } from './engine';
import {
  attachSummaryOf,
  buildGpFile,
  buildMidiFile,
  downloadFile,
  importScore,
  scoreExporter,
  scoreFileStem,
  type ScoreExporter,
  type LoadOutcome,
  type ScoreImportTarget,
} from './scoreFiles';
import type { ParsePhase } from './scoreParsing';
import { ScoreImportWorker, type RunningParse } from './scoreImportWorker';
import type { NotationEditorController } from './useNotationEditor';

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Imports that end sooner than this show no progress. */
export const PROGRESS_DELAY_MS = 200;

/** A running import, as the progress display shows it. */
export interface ImportProgress {
  name: string;
  phase: ParsePhase | null;
}

export interface ScoreFileActions {
  importFile(file: File | undefined): void;
  /** Stops the running import; the shown score stays. */
  cancelImport(): void;
  downloadGp(): void;
  downloadMidi(): void;
  attach(): void;
  playPause(): void;
  stop(): void;
  setMetronome(on: boolean): void;
  setLoop(on: boolean): void;
  setSpeed(factor: number): void;
}

export function useScoreFiles(
  editor: NotationEditorController,
  trackTitle: string,
  onAttachSources: (gpFile: File, midiFile: File, summary: string) => void,
): ScoreFileActions & { importProgress: ImportProgress | null } {
  const { engineRef, scoreRef, update, setStatus } = editor;
  const [importProgress, setImportProgress] = useState<ImportProgress | null>(null);
  const parser = useRef<ScoreImportWorker | null>(null);
  // The import whose outcome still counts; a newer one or a cancel replaces it.
  const currentImport = useRef<{ parse: RunningParse | null } | null>(null);
  useEffect(
    () => () => {
      parser.current?.destroy();
      parser.current = null;
    },
    [],
  );

  const stem = useCallback(() => scoreFileStem(trackTitle, scoreRef.current?.title), [trackTitle, scoreRef]);
  const exporter = useCallback((): ScoreExporter | null => {
    const engine = engineRef.current;
    return engine ? scoreExporter(engine.settings) : null;
  }, [engineRef]);
  const gpFile = useCallback(
    () => buildGpFile(exporter(), scoreRef.current, stem()),
    [exporter, scoreRef, stem],
  );
  const midiFile = useCallback(
    () => buildMidiFile(exporter(), scoreRef.current, stem()),
    [exporter, scoreRef, stem],
  );

  const actions = useMemo<ScoreFileActions>(() => {
    const target = (run: { parse: RunningParse | null }): ScoreImportTarget | undefined => {
      if (!engineRef.current) return undefined;
      return {
        tex: (text) => engineRef.current?.tex(text),
        load: async (bytes): Promise<LoadOutcome> => {
          parser.current ??= new ScoreImportWorker();
          run.parse = parser.current.parse(bytes, (phase) => {
            if (currentImport.current === run)
              setImportProgress((shown) => (shown ? { ...shown, phase } : shown));
          });
          const outcome = await run.parse.done;
          if (currentImport.current !== run) return 'superseded';
          if (outcome.kind !== 'score') return outcome.kind;
          let engine = engineRef.current;
          if (!engine) return 'superseded';
          let score;
          try {
            score = deserialiseScore(outcome.score, engine.settings);
          } catch {
            return 'refused';
          }
          // Rebuilding the score and showing it (the kit copies it to its render worker and
          // builds its MIDI) each take a while for a long score: two tasks hold the page's
          // thread for half as long as one.
          await nextTask();
          engine = engineRef.current;
          if (currentImport.current !== run || !engine) return 'superseded';
          engine.show(score);
          return 'loaded';
        },
        currentScore: () => scoreRef.current,
        setStatus,
      };
    };
    const importFile = (file: File | undefined) => {
      if (!file) return;
      currentImport.current?.parse?.cancel();
      const run = { parse: null as RunningParse | null };
      currentImport.current = run;
      setImportProgress(null);
      const timer = setTimeout(() => {
        if (currentImport.current === run) setImportProgress({ name: file.name, phase: null });
      }, PROGRESS_DELAY_MS);
      void importScore(file, target(run)).finally(() => {
        clearTimeout(timer);
        if (currentImport.current !== run) return;
        currentImport.current = null;
        setImportProgress(null);
      });
    };
    return {
      importFile,
      cancelImport: () => currentImport.current?.parse?.cancel(),
      downloadGp: () => {
        const file = gpFile();
        if (file) downloadFile(file);
      },
      downloadMidi: () => {
        const file = midiFile();
        if (file) downloadFile(file);
      },
      attach: () => {
        const gp = gpFile();
        const mid = midiFile();
        const score = scoreRef.current;
        if (!gp || !mid || !score) return;
        onAttachSources(gp, mid, attachSummaryOf(score));
        setStatus('Attached .gp and .mid files to submission.');
      },
      playPause: () => {
        const engine = engineRef.current;
        if (engine && !engine.playbackAvailable) setStatus(PLAYBACK_UNAVAILABLE);
        else engine?.playPause();
      },
      stop: () => engineRef.current?.stop(),
      setMetronome: (on) => {
        update({ metronomeOn: on });
        engineRef.current?.setMetronome(on);
      },
      setLoop: (on) => {
        update({ loopOn: on });
        engineRef.current?.setLooping(on);
      },
      setSpeed: (factor) => {
        update({ speedFactor: factor });
        engineRef.current?.setPlaybackSpeed(factor);
      },
    };
  }, [engineRef, scoreRef, update, setStatus, gpFile, midiFile, onAttachSources]);
  return useMemo(() => ({ ...actions, importProgress }), [actions, importProgress]);
}
