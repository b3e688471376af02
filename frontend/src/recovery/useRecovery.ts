// The page's side of autosave and recovery: checks once for saved work and offers it, restores or
// discards it, and keeps autosave running (never while an offer waits, so the offered work is not
// overwritten by the fresh page).
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { initialEditorState } from '../notation';
import type { EditorWorkHandle } from '../notation';
import { INITIAL_PROVENANCE, type ProvenanceFields } from '../provenance';
import { asSavedWork, isStartWork, withoutIds, type SavedWork, type StartState } from './savedWork';
import { useAutosave } from './useAutosave';
import { beforeClose } from '../bridge/beforeClose';
import { HEARTBEAT_MS, HEARTBEAT_STALE_MS, journalKey } from './journalOwners';
import { forgetWork, heartbeat, journalOwner, loadOfferedJournal } from './workStore';

export const journalFailedMessage = (error: string) =>
  `Unsaved changes cannot be kept for recovery after a crash: ${error}. The work itself is still saved to its folder.`;

export interface Recovery {
  /** Saved work on offer, or null. */
  offer: SavedWork | null;
  restore: () => void;
  discard: () => void;
  /** Give to the editor: it fills in its work handle. */
  editorWork: React.RefObject<EditorWorkHandle | null>;
  /** Give to the editor: it calls this after each change. */
  onWorkChange: () => void;
  /** Why the crash journal cannot be written (a broken or full browser storage), or null. */
  journalProblem: string | null;
  /** Forgets the journal: its work is now in the work's own files. */
  settled: () => Promise<void>;
}

export function useRecovery(
  fields: ProvenanceFields,
  setFields: Dispatch<SetStateAction<ProvenanceFields>>,
  /** True while everything shown is already in the open work's files: the journal then keeps nothing. */
  savedElsewhere: () => boolean = () => false,
): Recovery {
  const editorWork = useRef<EditorWorkHandle | null>(null);
  const [offer, setOffer] = useState<SavedWork | null>(null);
  const [autosaveOn, setAutosaveOn] = useState(false);
  const [editorRevision, setEditorRevision] = useState(0);
  const [journalProblem, setJournalProblem] = useState<string | null>(null);
  const fieldsRef = useRef(fields);
  fieldsRef.current = fields;
  const start = useRef<StartState | null>(null);

  const startState = useCallback((): StartState | null => {
    if (start.current) return start.current;
    const json = editorWork.current?.startScore();
    if (!json) return null;
    start.current = {
      scoreWithoutIds: withoutIds(json),
      profile: initialEditorState.activeProfile,
      provenance: INITIAL_PROVENANCE,
    };
    return start.current;
  }, []);

  const isStart = useCallback(
    (work: SavedWork) => {
      const known = startState();
      return known !== null && isStartWork(work, known);
    },
    [startState],
  );

  // The journal on offer, by its key in the store.
  const offeredKey = useRef<string | null>(null);

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const started = Date.now();
    const look = async () => {
      const entry = await loadOfferedJournal();
      if (!live) return;
      const work = entry ? asSavedWork(entry.value, INITIAL_PROVENANCE) : null;
      if (entry && work && !isStart(work)) {
        offeredKey.current = entry.key;
        setOffer(work);
        // Only this window's own journal (before a reload) would be overwritten by saving now.
        setAutosaveOn(entry.key !== journalKey(journalOwner()));
        return;
      }
      if (entry && entry.key !== journalKey(journalOwner())) void forgetWork(entry.key);
      setAutosaveOn(true);
      // A window that crashed moments ago still looks alive until its heartbeat goes stale: look again.
      if (Date.now() - started < HEARTBEAT_STALE_MS + HEARTBEAT_MS)
        timer = setTimeout(() => void look(), HEARTBEAT_MS);
    };
    void look();
    return () => {
      live = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [isStart]);

  // While this window lives, its heartbeat keeps other windows from offering its journal.
  useEffect(() => {
    void heartbeat();
    const timer = setInterval(() => void heartbeat(), HEARTBEAT_MS);
    const closed = () => heartbeat(false);
    const onPageHide = () => void closed();
    window.addEventListener('pagehide', onPageHide);
    const forget = beforeClose(closed);
    return () => {
      clearInterval(timer);
      window.removeEventListener('pagehide', onPageHide);
      forget();
    };
  }, []);

  useAutosave({
    enabled: autosaveOn,
    revisions: [editorRevision, fields],
    collect: () => {
      const editor = editorWork.current?.current();
      return editor ? { savedAt: Date.now(), editor, provenance: fieldsRef.current } : null;
    },
    isStart: (work) => savedElsewhere() || isStart(work),
    onWritten: (problem) => setJournalProblem(problem === null ? null : journalFailedMessage(problem)),
  });

  const restore = useCallback(() => {
    if (!offer) return;
    if (editorWork.current?.restore(offer.editor)) setFields(offer.provenance);
    // The restored work is this window's now; its own journal takes over.
    if (offeredKey.current !== null) void forgetWork(offeredKey.current);
    offeredKey.current = null;
    setOffer(null);
    setAutosaveOn(true);
  }, [offer, setFields]);

  const discard = useCallback(() => {
    if (offeredKey.current !== null) void forgetWork(offeredKey.current);
    offeredKey.current = null;
    setOffer(null);
    setAutosaveOn(true);
  }, []);

  const onWorkChange = useCallback(() => setEditorRevision((r) => r + 1), []);
  // Never while an offer waits: the offered work is kept until the performer answers.
  const settled = useCallback(async () => {
    if (autosaveOn) await forgetWork();
  }, [autosaveOn]);

  return { offer, restore, discard, editorWork, onWorkChange, journalProblem, settled };
}
