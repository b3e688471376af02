import type { NativeRecordingStatus } from '../bridge/nativeTypes';

/** A status answer for a running two-channel take, with the given fields replaced (tests only). */
export const runningStatus = (over: Partial<NativeRecordingStatus> = {}): NativeRecordingStatus => ({
  recording: true,
  takeId: 'take-1',
  path: '/tmp/cantora-take-7.wav',
  seconds: 0,
  sampleRate: 48000,
  channels: 2,
  peakDbfs: [null, null],
  clipped: false,
  framesFilled: 0,
  framesDropped: 0,
  lastError: null,
  lastErrorSource: null,
  ...over,
});
