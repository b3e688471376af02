// The save worker: builds the work's Guitar Pro file from a snapshot of the score, off the page's
// thread. Requests are answered in order; a failure is answered so the page can build it itself.
import { gpBytesOfJob } from './gpSaveJob';
import type { GpSaveReply, GpSaveRequest } from './gpSaveMessages';

const scope = self as unknown as {
  postMessage(message: GpSaveReply, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<GpSaveRequest>) => void): void;
};

/** The recording last sent, which the page leaves out of later requests while it is the same. */
let keptAudio: Uint8Array | null = null;

scope.addEventListener('message', (event) => {
  const request = event.data;
  // The kit's own worker code shares this scope and ignores messages that are not its own.
  if (request?.cmd !== 'cantora.gpSave') return;
  const { pieces, audio } = request.job;
  if (audio !== 'kept') keptAudio = audio;
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    // A buffer of exactly the file's length, handed over whole.
    bytes = new Uint8Array(gpBytesOfJob({ pieces, audio: keptAudio }));
  } catch {
    scope.postMessage({ id: request.id, kind: 'failed' });
    return;
  }
  scope.postMessage({ id: request.id, kind: 'bytes', bytes }, [bytes.buffer]);
});
