// Messages between the page and the save worker.
import type { GpSaveJob } from './gpSaveJob';

export interface GpSaveRequest {
  cmd: 'cantora.gpSave';
  id: number;
  /**
   * The snapshot; its audio is 'kept' when it is the recording the worker was last sent, which the
   * worker keeps, so a long take is not copied again at every save.
   */
  job: Omit<GpSaveJob, 'audio'> & { audio: GpSaveJob['audio'] | 'kept' };
}

export type GpSaveReply =
  { id: number; kind: 'bytes'; bytes: Uint8Array<ArrayBuffer> } | { id: number; kind: 'failed' };
