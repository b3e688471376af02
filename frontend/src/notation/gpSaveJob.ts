// The work's Guitar Pro file built from a snapshot of the score: its JSON text in pieces and the
// recording under it. The snapshot is taken on the page's thread in a few milliseconds; the build
// (reading the JSON back, preparing and writing the file) runs in the save worker.
import {
  defaultSettings,
  joinPieces,
  restoreScoreAudio,
  scoreAudioBytes,
  scoreFromJson,
  type KitSettings,
  type Score,
  type ScorePieces,
} from './engine';
import { exportReadableGp7 } from './gpExport';

export interface GpSaveJob {
  /** The score's JSON (the kit's scoreToJson text) in pieces, joined where the file is built. */
  pieces: ScorePieces;
  /** The recording under the score, which the JSON leaves out, or null. */
  audio: Uint8Array | null;
}

/**
 * The snapshot of a score for its Guitar Pro file: its pieces (whose texts never change, so later
 * edits cannot reach them) and its recording.
 */
export function gpSaveJobOf(score: Score, pieces: ScorePieces): GpSaveJob {
  return { pieces: [...pieces], audio: scoreAudioBytes(score) };
}

/**
 * The bytes of the Guitar Pro file the snapshot describes, as exportReadableGp7 writes the score
 * itself. The page's settings differ from the kit's defaults only in drawing, playback and loading,
 * which neither the score's finish nor the writer read.
 */
export function gpBytesOfJob(job: GpSaveJob, settings: KitSettings = defaultSettings()): Uint8Array {
  const score = scoreFromJson(joinPieces(job.pieces), settings);
  if (job.audio) restoreScoreAudio(score, job.audio);
  return exportReadableGp7(score, settings);
}
