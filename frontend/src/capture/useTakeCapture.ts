import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { hashFile } from './hashFile';
import { browserTakeFileName } from './titleSlug';
import {
  NO_CAPTURE_API,
  errorText,
  nativeFallbackMessage,
  nativeRecordingMessage,
  nativeSavedMessage,
  nativeStopErrorMessage,
} from './messages';

/**
 * The last native take: its file name, digest and the identifier the shell gave it. The identifier
 * is null until the shell reports one; only with it can the page ask for the take's audio.
 */
export interface NativeTake {
  fileName: string;
  sha256: string;
  takeId: string | null;
}

/** The last browser take and the digest of that very file (null if it could not be computed). */
export interface BrowserTake {
  file: File;
  sha256: string | null;
}

export interface TakeCaptureInputs {
  isNative: boolean;
  selectedDeviceName: string;
  workTitle: string;
  setStatus: (message: string | null) => void;
}

export interface TakeCapture {
  isRecording: boolean;
  elapsedSeconds: number;
  previewUrl: string | null;
  browserTake: BrowserTake | null;
  nativeTake: NativeTake | null;
  masterSha256: string | null;
  /** The record button: starts a take when idle, stops it while recording, ignored otherwise. */
  press: () => void;
}

// "starting" and "stopping" wait on a native answer or the capture stream; "finishing" waits for the
// recorder's last data and the digest. Presses in those phases are ignored, so a second take can never
// overlap a native start/stop or tear down the holders of a take still being finished.
type Phase = 'idle' | 'starting' | 'recording-native' | 'recording-browser' | 'stopping' | 'finishing';

const TIMESLICE_MS = 250;
const STOP_EVENT_GRACE_MS = 5000;

function stopTracks(stream: MediaStream) {
  for (const track of stream.getTracks()) track.stop();
}

/** Records studio takes natively through the shell, or with the web view's media recorder. */
export function useTakeCapture(inputs: TakeCaptureInputs): TakeCapture {
  const [isRecording, setIsRecording] = useState(false);
  const [elapsedSeconds, setElapsedSeconds] = useState(0);
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const [browserTake, setBrowserTake] = useState<BrowserTake | null>(null);
  const [masterSha256, setMasterSha256] = useState<string | null>(null);
  const [nativeTake, setNativeTake] = useState<NativeTake | null>(null);

  const latest = useRef(inputs);
  latest.current = inputs;
  const phase = useRef<Phase>('idle');
  const nativeTakePath = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const chunks = useRef<Blob[]>([]);
  // Finishes the browser take in the recorder holder; set while that take has not been finished.
  const finishPending = useRef<(() => void) | null>(null);

  const startTimer = useCallback(() => {
    setElapsedSeconds(0);
    timer.current = setInterval(() => setElapsedSeconds((s) => s + 1), 1000);
  }, []);

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  }, []);

  const finishBrowserTake = useCallback(
    async (rec: MediaRecorder, takeStream: MediaStream, takeChunks: Blob[], workTitle: string) => {
      // The recorder may also end by itself (an error, the input vanishing): end the take then too.
      stopTimer();
      setIsRecording(false);
      phase.current = 'finishing';

      stopTracks(takeStream);
      if (stream.current === takeStream) stream.current = null;

      const type = rec.mimeType || 'audio/webm';
      const blob = new Blob(takeChunks, { type });
      if (blob.size === 0) {
        // A recorder that delivered nothing is no take: report the capture as unavailable.
        latest.current.setStatus(NO_CAPTURE_API);
        phase.current = 'idle';
        return;
      }
      const file = new File([blob], browserTakeFileName(workTitle), { type });
      let sha256: string | null = null;
      try {
        sha256 = await hashFile(file);
      } catch {
        // Without a digest the take is still kept and playable; it is listed without one.
      }
      setPreviewUrl(URL.createObjectURL(blob));
      setBrowserTake({ file, sha256 });
      if (sha256 !== null) setMasterSha256(sha256);
      phase.current = 'idle';
    },
    [stopTimer],
  );

  const startBrowserTake = useCallback(async () => {
    const { workTitle, setStatus } = latest.current;
    const mediaDevices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    if (typeof mediaDevices?.getUserMedia !== 'function' || typeof MediaRecorder !== 'function') {
      setStatus(NO_CAPTURE_API);
      phase.current = 'idle';
      return;
    }
    let takeStream: MediaStream;
    try {
      takeStream = await mediaDevices.getUserMedia({ audio: true });
    } catch {
      // Refused, no input or busy: the panel stays idle and the Status line keeps what it shows.
      phase.current = 'idle';
      return;
    }
    const takeChunks: Blob[] = [];
    let rec: MediaRecorder;
    try {
      rec = new MediaRecorder(takeStream);
      rec.ondataavailable = (event) => {
        if (event.data.size > 0) takeChunks.push(event.data);
      };
      let finished = false;
      const finish = () => {
        if (finished) return;
        finished = true;
        finishPending.current = null;
        void finishBrowserTake(rec, takeStream, takeChunks, workTitle);
      };
      rec.onstop = finish;
      rec.start(TIMESLICE_MS);
      finishPending.current = finish;
    } catch {
      // The web view has a recorder type that cannot record this stream (or at all).
      stopTracks(takeStream);
      finishPending.current = null;
      setStatus(NO_CAPTURE_API);
      phase.current = 'idle';
      return;
    }
    stream.current = takeStream;
    chunks.current = takeChunks;
    recorder.current = rec;
    setIsRecording(true);
    startTimer();
    phase.current = 'recording-browser';
  }, [finishBrowserTake, startTimer]);

  const startTake = useCallback(async () => {
    phase.current = 'starting';
    const { isNative, selectedDeviceName, setStatus } = latest.current;
    setStatus(null);
    if (isNative) {
      try {
        const path = await invoke<string>('start_native_recording', {
          deviceName: selectedDeviceName === '' ? null : selectedDeviceName,
        });
        nativeTakePath.current = path;
        setIsRecording(true);
        startTimer();
        setStatus(nativeRecordingMessage(selectedDeviceName));
        phase.current = 'recording-native';
        return;
      } catch (error) {
        setStatus(nativeFallbackMessage(errorText(error)));
      }
    }
    await startBrowserTake();
  }, [startBrowserTake, startTimer]);

  const stopTake = useCallback(async () => {
    phase.current = 'stopping';
    stopTimer();
    setIsRecording(false);
    const { isNative, setStatus } = latest.current;
    const path = nativeTakePath.current;
    if (isNative && path !== null) {
      // The native take ends here whatever the answer, so a later fallback take does not try to
      // stop it again.
      nativeTakePath.current = null;
      try {
        const sha256 = await invoke<string>('stop_native_recording');
        setMasterSha256(sha256);
        setNativeTake({ fileName: path.split('/').pop() ?? path, sha256, takeId: null });
        setStatus(nativeSavedMessage(path, sha256));
        phase.current = 'idle';
        return;
      } catch (error) {
        setStatus(nativeStopErrorMessage(errorText(error)));
      }
    }
    const rec = recorder.current;
    const finish = finishPending.current;
    if (rec && finish) {
      phase.current = 'finishing';
      if (rec.state === 'inactive') {
        finish();
        return;
      }
      try {
        rec.stop();
      } catch {
        finish();
        return;
      }
      // A recorder that never reports its stop must not keep the panel waiting for ever.
      setTimeout(finish, STOP_EVENT_GRACE_MS);
      return;
    }
    phase.current = 'idle';
  }, [stopTimer]);

  const press = useCallback(() => {
    if (phase.current === 'idle') void startTake();
    else if (phase.current === 'recording-native' || phase.current === 'recording-browser') void stopTake();
  }, [startTake, stopTake]);

  // The previous preview address is released once the player has moved on to the new one.
  useEffect(() => {
    if (previewUrl === null) return;
    return () => URL.revokeObjectURL(previewUrl);
  }, [previewUrl]);

  // Going away: no timer keeps ticking and the microphone is released.
  useEffect(
    () => () => {
      if (timer.current !== null) clearInterval(timer.current);
      if (stream.current) stopTracks(stream.current);
    },
    [],
  );

  return { isRecording, elapsedSeconds, previewUrl, browserTake, nativeTake, masterSha256, press };
}
