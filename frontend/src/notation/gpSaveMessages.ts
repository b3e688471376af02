// Messages between the page and the save worker.
import type { GpSaveJob } from './gpSaveJob';

export interface GpSaveRequest {
  cmd: 'cantora.gpSave';
  id: number;
  job: GpSaveJob;
}

export type GpSaveReply =
  { id: number; kind: 'bytes'; bytes: Uint8Array<ArrayBuffer> } | { id: number; kind: 'failed' };
