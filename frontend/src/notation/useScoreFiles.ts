// Score files and whole-score playback: the two downloads, the attach action and the
// playback controls' writes to the engine.
import { useCallback, useMemo } from 'react';
import { PLAYBACK_UNAVAILABLE } from './engine';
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
import type { NotationEditorController } from './useNotationEditor';

export interface ScoreFileActions {
  /** Replaces the shown score with one built in the page (a transcription), as an import does. */
  replaceScore(score: Score, status: string): void;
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

  return useMemo<ScoreFileActions>(() => {
    return {
      replaceScore: (score, status) => {
        const engine = engineRef.current;
        if (!engine) return;
        labelNextLoad(status);
        engine.show(score);
        setStatus(status);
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
