import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { hashFile } from './hashFile';
import { nativeTakeFromStop, type NativeTake } from './nativeTakes';
import { browserTakeFileName } from './titleSlug';
import type { NativeRecordingStatus, RecoveredTake } from '../bridge/nativeTypes';
import { type MeterChannel, nextMeter } from './levelMeter';
import {
  NO_CAPTURE_API,
  diskErrorMessage,
  errorText,
  inputLostMessage,
  nativeFallbackMessage,
  nativeRecordingMessage,
  nativeSavedMessage,
  nativeStopErrorMessage,
} from './messages';

/**
 * The last native take: its file name, digest and the identifier the shell gave it. The identifier
 * is null until the shell reports one; only with it can the page ask for the take's audio.
 */
export interface LastNativeTake {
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
  nativeTake: LastNativeTake | null;
  masterSha256: string | null;
  /** Every native take finished in this run, oldest first. */
  nativeTakes: NativeTake[];
  /** Per-channel levels of the running native take; empty when none runs. */
  meter: MeterChannel[];
  /** Some sample of the latest native take clipped; stays until the next take. */
  clipped: boolean;
  /** What went wrong during the running native take (input lost, disk error), or null. */
  captureProblem: string | null;
  /** Takes an earlier run left unfinished, repaired by the shell at start-up. */
  recoveredTakes: RecoveredTake[];
  /** The record button: starts a take when idle, stops it while recording, ignored otherwise. */
  press: () => void;
}

// "starting" and "stopping" wait on a native answer or the capture stream; "finishing" waits for the
// recorder's last data and the digest. Presses in those phases are ignored, so a second take can never
// overlap a native start/stop or tear down the holders of a take still being finished.
type Phase = 'idle' | 'starting' | 'recording-native' | 'recording-browser' | 'stopping' | 'finishing';

const TIMESLICE_MS = 250;
// Meter updates: at least 15 a second.
const STATUS_INTERVAL_MS = 60;
const STOP_EVENT_GRACE_MS = 5000;

function stopTracks(stream: MediaStream) {
  for (const track of stream.getTracks()) track.stop();
}

function problemOf(status: NativeRecordingStatus): string | null {
  if (status.lastError === null) return null;
  return status.lastErrorSource === 'disk'
    ? diskErrorMessage(status.lastError)
    : inputLostMessage(status.lastError);
}

/** Records studio takes natively through the shell, or with the web view's media recorder. */
export function useTakeCapture(inputs: TakeCaptureInputs): TakeCapture {
  const [isRecording, setIsRecording] = useState(false);
  const [elapsedSeconds, setElapsedSeconds] = useState(0);
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const [browserTake, setBrowserTake] = useState<BrowserTake | null>(null);
  const [masterSha256, setMasterSha256] = useState<string | null>(null);
  const [nativeTakes, setNativeTakes] = useState<NativeTake[]>([]);
  const [meter, setMeter] = useState<MeterChannel[]>([]);
  const [clipped, setClipped] = useState(false);
  const [captureProblem, setCaptureProblem] = useState<string | null>(null);
  const [recoveredTakes, setRecoveredTakes] = useState<RecoveredTake[]>([]);
  const [nativeTake, setNativeTake] = useState<LastNativeTake | null>(null);

  const latest = useRef(inputs);
  latest.current = inputs;
  const phase = useRef<Phase>('idle');
  const nativeTakePath = useRef<string | null>(null);
  // The running native take's identifier in the shell's take registry, as its status gives it.
  const nativeTakeId = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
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

  // The running native take's figures, read from the shell while the take runs.
  const statusPoll = useRef<ReturnType<typeof setInterval> | null>(null);
  const statusInFlight = useRef(false);

  const applyStatus = useCallback(
    (status: NativeRecordingStatus) => {
      if (phase.current !== 'recording-native' || !status.recording) return;
      nativeTakeId.current = status.takeId;
      // The shell counts the recorded frames: its duration replaces the wall-clock timer.
      stopTimer();
      setElapsedSeconds(Math.floor(status.seconds));
      setMeter((current) => nextMeter(current, status.peakDbfs, Date.now()));
      if (status.clipped) setClipped(true);
      const problem = problemOf(status);
      if (problem !== null) setCaptureProblem(problem);
    },
    [stopTimer],
  );

  const stopStatusPolling = useCallback(() => {
    if (statusPoll.current !== null) clearInterval(statusPoll.current);
    statusPoll.current = null;
    setMeter([]);
  }, []);

  const startStatusPolling = useCallback(() => {
    if (statusPoll.current !== null) clearInterval(statusPoll.current);
    statusPoll.current = setInterval(() => {
      // A slow answer is never overtaken by the next question.
      if (statusInFlight.current) return;
      statusInFlight.current = true;
      invoke<NativeRecordingStatus>('native_recording_status')
        .then(applyStatus, () => undefined)
        .finally(() => {
          statusInFlight.current = false;
        });
    }, STATUS_INTERVAL_MS);
  }, [applyStatus]);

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
    recorder.current = rec;
    setIsRecording(true);
    startTimer();
    phase.current = 'recording-browser';
  }, [finishBrowserTake, startTimer]);

  const startTake = useCallback(async () => {
    phase.current = 'starting';
    const { isNative, selectedDeviceName, setStatus } = latest.current;
    setStatus(null);
    setClipped(false);
    setCaptureProblem(null);
    if (isNative) {
      try {
        const path = await invoke<string>('start_native_recording', {
          deviceName: selectedDeviceName === '' ? null : selectedDeviceName,
        });
        nativeTakePath.current = path;
        nativeTakeId.current = null;
        setIsRecording(true);
        startTimer();
        setStatus(nativeRecordingMessage(selectedDeviceName));
        phase.current = 'recording-native';
        startStatusPolling();
        return;
      } catch (error) {
        setStatus(nativeFallbackMessage(errorText(error)));
      }
    }
    await startBrowserTake();
  }, [startBrowserTake, startTimer, startStatusPolling]);

  const stopTake = useCallback(async () => {
    phase.current = 'stopping';
    stopTimer();
    stopStatusPolling();
    setIsRecording(false);
    const { isNative, setStatus } = latest.current;
    const path = nativeTakePath.current;
    if (isNative && path !== null) {
      // The native take ends here whatever the answer, so a later fallback take does not try to
      // stop it again.
      nativeTakePath.current = null;
      try {
        // A take stopped before its first status answer still needs its identifier.
        if (nativeTakeId.current === null) {
          const status = await invoke<NativeRecordingStatus>('native_recording_status').catch(() => null);
          if (status?.recording) nativeTakeId.current = status.takeId;
        }
        const takeId = nativeTakeId.current;
        nativeTakeId.current = null;
        const sha256 = await invoke<string>('stop_native_recording');
        const take = takeId === null ? null : nativeTakeFromStop(takeId, path, sha256);
        if (take) setNativeTakes((takes) => [...takes, take]);
        setMasterSha256(sha256);
        setNativeTake({ fileName: path.split('/').pop() ?? path, sha256, takeId });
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
  }, [stopTimer, stopStatusPolling]);

  // On load in the shell: a take that kept running while the page was away (a reload, a crash of the
  // web process) shows as running again, and takes repaired at start-up are listed.
  const isNative = inputs.isNative;
  useEffect(() => {
    if (!isNative) return;
    let gone = false;
    invoke<NativeRecordingStatus>('native_recording_status').then(
      (status) => {
        if (gone || !status.recording || status.path === null || phase.current !== 'idle') return;
        nativeTakePath.current = status.path;
        phase.current = 'recording-native';
        setIsRecording(true);
        applyStatus(status);
        startStatusPolling();
      },
      () => undefined,
    );
    invoke<RecoveredTake[]>('recovered_takes').then(
      (takes) => {
        if (!gone) setRecoveredTakes(takes);
      },
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [isNative, applyStatus, startStatusPolling]);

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
      if (statusPoll.current !== null) clearInterval(statusPoll.current);
      if (stream.current) stopTracks(stream.current);
    },
    [],
  );

  return {
    isRecording,
    elapsedSeconds,
    previewUrl,
    browserTake,
    nativeTake,
    masterSha256,
    nativeTakes,
    meter,
    clipped,
    captureProblem,
    recoveredTakes,
    press,
  };
}
