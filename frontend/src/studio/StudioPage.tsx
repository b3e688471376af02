import { useCallback, useEffect, useRef, useState } from 'react';
import { hasNativeBridge, invoke, reloadedAfterCrash } from '../bridge/bridge';
import { TakeCapturePanel, useTakeCapture, errorText } from '../capture';
import { NotationEditor } from '../notation';
import { downloadBlob } from '../files/downloadBlob';
import { MANIFEST_FILE_NAME, buildManifest, manifestBlob, ProvenanceForm } from '../provenance';
import {
  ARCHIVE_WRITING_MESSAGE,
  archiveExportedMessage,
  archiveFailedMessage,
  exportNativePackage,
  packagedTranscription,
  webPackageZip,
  type ArchiveSources,
  CONFIRMATIONS_MISSING_MESSAGE,
  INITIAL_PROVENANCE,
  MANIFEST_EXPORTED_MESSAGE,
  type ProvenanceFields,
} from '../provenance';
import { RuntimeChips } from './RuntimeChips';
import { useTakeTranscription, TranscriptionControls, type TakeTranscription } from '../transcription';
import type { Score, ScoreSink } from '../notation';
import { RecoveryOffer, useRecovery } from '../recovery';
import { WorkProgressBars } from '../progress';
import { preselectedInputName, type AudioInput, type CpuAiRuntimes } from '../bridge/nativeTypes';
import { ARTIST_CABINET_URL } from '../config/webHost';

const NATIVE_MARKER = '(Native Desktop)';
const PAGE_RELOADED_MESSAGE = 'The page stopped unexpectedly and was reloaded.';
const WEB_PREVIEW_MARKER = '(Web Preview)';

/** The one view of the application: header, capture row, notation editor and provenance form. */
export function StudioPage() {
  const [isNative, setIsNative] = useState(false);
  const [audioInputs, setAudioInputs] = useState<AudioInput[]>([]);
  const [selectedDeviceName, setSelectedDeviceName] = useState('');
  const [runtimes, setRuntimes] = useState<CpuAiRuntimes | null>(null);
  const [fields, setFields] = useState<ProvenanceFields>(INITIAL_PROVENANCE);
  const [attachedGpFile, setAttachedGpFile] = useState<File | null>(null);
  const [attachedMidiFile, setAttachedMidiFile] = useState<File | null>(null);
  const [statusMessage, setStatusMessage] = useState<string | null>(null);
  const [archiveBusy, setArchiveBusy] = useState(false);
  /** The take the attached scores were transcribed from, when they were. */
  const [attachedTranscription, setAttachedTranscription] = useState<TakeTranscription | null>(null);
  // The last transcription's score object: the editor edits a score in place and shows another
  // object once anything replaces it, so the shown score is this transcription's while they match.
  const transcribed = useRef<{ score: Score; transcription: TakeTranscription } | null>(null);
  const onTranscribed = useCallback((score: Score, transcription: TakeTranscription) => {
    transcribed.current = { score, transcription };
  }, []);

  const recovery = useRecovery(fields, setFields);

  const capture = useTakeCapture({
    isNative,
    selectedDeviceName,
    workTitle: fields.workTitle,
    setStatus: setStatusMessage,
  });

  const scoreSink = useRef<ScoreSink | null>(null);
  const transcription = useTakeTranscription({
    browserTake: capture.browserTake,
    nativeTake: capture.nativeTake,
    workTitle: fields.workTitle,
    scoreSink,
    setStatus: setStatusMessage,
    onTranscribed,
  });

  // Mode detection and the two start-up calls happen once, after the first drawing.
  const startedUp = useRef(false);
  useEffect(() => {
    if (startedUp.current) return;
    startedUp.current = true;
    const native = hasNativeBridge();
    setIsNative(native);
    if (!native) return;
    if (reloadedAfterCrash()) setStatusMessage(PAGE_RELOADED_MESSAGE);
    invoke<AudioInput[]>('list_audio_inputs').then(
      (inputs) => {
        setAudioInputs(inputs);
        setSelectedDeviceName(preselectedInputName(inputs));
      },
      () => setAudioInputs([]),
    );
    invoke<CpuAiRuntimes>('check_cpu_ai_runtimes').then(setRuntimes, () => setRuntimes(null));
  }, []);

  const onAttachSources = useCallback((gpFile: File, midiFile: File, summary: string) => {
    setAttachedGpFile(gpFile);
    setAttachedMidiFile(midiFile);
    const shown = scoreSink.current?.currentScore() ?? null;
    const last = transcribed.current;
    setAttachedTranscription(last && shown === last.score ? last.transcription : null);
    setStatusMessage(`Attached ${gpFile.name} and ${midiFile.name} (${summary}).`);
  }, []);

  const onFieldChange = useCallback(
    <K extends keyof ProvenanceFields>(field: K, value: ProvenanceFields[K]) =>
      setFields((current) => ({ ...current, [field]: value })),
    [],
  );

  const exportManifest = () => {
    if (!fields.authorshipConfirmed || !fields.zeroTimberAccepted) {
      setStatusMessage(CONFIRMATIONS_MISSING_MESSAGE);
      return;
    }
    const take = capture.browserTake;
    const manifest = buildManifest({
      ...fields,
      take: take && { name: take.file.name, sha256: take.sha256 },
      gpFileName: attachedGpFile?.name ?? null,
      midiFileName: attachedMidiFile?.name ?? null,
      exportedAt: new Date(),
    });
    downloadBlob(manifestBlob(manifest), MANIFEST_FILE_NAME);
    setStatusMessage(MANIFEST_EXPORTED_MESSAGE);
  };

  const exportArchivePackage = async () => {
    if (!fields.authorshipConfirmed || !fields.zeroTimberAccepted) {
      setStatusMessage(CONFIRMATIONS_MISSING_MESSAGE);
      return;
    }
    const files = [capture.browserTake?.file ?? null, attachedGpFile, attachedMidiFile];
    const nativeTakeIds = isNative
      ? [...capture.recoveredTakes.map((take) => take.takeId), ...capture.nativeTakes.map((take) => take.id)]
      : [];
    const sources: ArchiveSources = {
      fields,
      files,
      nativeTakeIds,
      exportedAt: new Date(),
      transcription: packagedTranscription(attachedTranscription, { files, nativeTakeIds }),
    };
    setArchiveBusy(true);
    setStatusMessage(ARCHIVE_WRITING_MESSAGE);
    try {
      if (isNative) {
        const folder = await exportNativePackage(sources);
        setStatusMessage(archiveExportedMessage(`to ${folder}`));
      } else {
        const zip = await webPackageZip(sources);
        downloadBlob(zip.blob, zip.name);
        setStatusMessage(archiveExportedMessage(zip.name));
      }
    } catch (error) {
      setStatusMessage(archiveFailedMessage(errorText(error)));
    } finally {
      setArchiveBusy(false);
    }
  };

  return (
    <main className="min-h-screen bg-paper px-4 py-6 text-ink sm:px-8">
      <div className="mx-auto flex max-w-[72rem] flex-col gap-6">
        <header className="flex flex-wrap items-center justify-between gap-4 border-b border-ink pb-4">
          <div>
            <p className="text-xs tracking-[0.16em] text-muted uppercase">
              Cantora · Desktop Studio {isNative ? NATIVE_MARKER : WEB_PREVIEW_MARKER}
            </p>
            <h1 className="mt-1 font-serif text-[1.875rem] leading-[1.2] font-normal">Cantora Studio</h1>
          </div>
          <a
            href={ARTIST_CABINET_URL}
            target="_blank"
            rel="noreferrer"
            className="control-hover rounded-full border border-rule px-4 py-2 text-xs"
          >
            Open Web Artist Cabinet ↗
          </a>
        </header>

        <WorkProgressBars />

        <div className="grid grid-cols-1 gap-4 rounded-xl border border-rule bg-paper p-5 sm:grid-cols-2">
          <TakeCapturePanel
            audioInputs={audioInputs}
            selectedDeviceName={selectedDeviceName}
            onSelectDevice={setSelectedDeviceName}
            isRecording={capture.isRecording}
            elapsedSeconds={capture.elapsedSeconds}
            previewUrl={capture.previewUrl}
            masterSha256={capture.masterSha256}
            meter={capture.meter}
            clipped={capture.clipped}
            captureProblem={capture.captureProblem}
            recoveredTakes={capture.recoveredTakes}
            onRecordPress={capture.press}
            transcription={<TranscriptionControls {...transcription} />}
          />
          <RuntimeChips runtimes={runtimes} />
        </div>

        {recovery.offer && (
          <RecoveryOffer
            savedAt={new Date(recovery.offer.savedAt)}
            onRestore={recovery.restore}
            onDiscard={recovery.discard}
          />
        )}

        <NotationEditor
          trackTitle={fields.workTitle}
          onAttachSources={onAttachSources}
          workRef={recovery.editorWork}
          onWorkChange={recovery.onWorkChange}
          scoreSink={scoreSink}
        />

        <ProvenanceForm
          fields={fields}
          onChange={onFieldChange}
          attachedGpName={attachedGpFile?.name ?? null}
          attachedMidiName={attachedMidiFile?.name ?? null}
          onExport={exportManifest}
          onExportArchive={() => void exportArchivePackage()}
          archiveBusy={archiveBusy}
          statusMessage={statusMessage}
        />
      </div>
    </main>
  );
}
