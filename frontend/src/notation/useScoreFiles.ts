// Score files and whole-score playback: import, the two downloads, the attach action and the
// playback controls' writes to the engine.
import { useCallback, useMemo } from 'react';
import { PLAYBACK_UNAVAILABLE } from './engine';
import {
  attachSummaryOf,
  buildGpFile,
  buildMidiFile,
  downloadFile,
  importScore,
  scoreFileStem,
  type ScoreImportTarget,
} from './scoreFiles';
import type { NotationEditorController } from './useNotationEditor';

export interface ScoreFileActions {
  importFile(file: File | undefined): void;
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
): ScoreFileActions {
  const { engineRef, scoreRef, update, setStatus, labelNextLoad } = editor;

  const stem = useCallback(() => scoreFileStem(trackTitle, scoreRef.current?.title), [trackTitle, scoreRef]);
  const gpFile = useCallback(
    () => buildGpFile(engineRef.current, scoreRef.current, stem()),
    [engineRef, scoreRef, stem],
  );
  const midiFile = useCallback(
    () => buildMidiFile(engineRef.current, scoreRef.current, stem()),
    [engineRef, scoreRef, stem],
  );

  return useMemo<ScoreFileActions>(() => {
    const target = (): ScoreImportTarget | undefined => {
      const engine = engineRef.current;
      if (!engine) return undefined;
      return {
        tex: (text) => engine.tex(text),
        load: (bytes) => engine.load(bytes, [0]),
        currentScore: () => scoreRef.current,
        setStatus,
      };
    };
    return {
      importFile: (file) => {
        // A file that the kit reads replaces the score: an undoable step named after the file.
        if (file) labelNextLoad(`Import ${file.name}`);
        void importScore(file, target());
      },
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
  }, [engineRef, scoreRef, update, setStatus, labelNextLoad, gpFile, midiFile, onAttachSources]);
}
