// The page's side of autosave and recovery: checks once for saved work and offers it, restores or
// discards it, and keeps autosave running (never while an offer waits, so the offered work is not
// overwritten by the fresh page).
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { initialEditorState } from '../notation';
import type { EditorWorkHandle } from '../notation';
import { INITIAL_PROVENANCE, type ProvenanceFields } from '../provenance';
import { asSavedWork, isStartWork, withoutIds, type SavedWork, type StartState } from './savedWork';
import { useAutosave } from './useAutosave';
import { forgetWork, loadStoredWork } from './workStore';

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

  useEffect(() => {
    let live = true;
    void loadStoredWork().then((stored) => {
      if (!live) return;
      const work = asSavedWork(stored, INITIAL_PROVENANCE);
      if (work && !isStart(work)) setOffer(work);
      else setAutosaveOn(true);
    });
    return () => {
      live = false;
    };
  }, [isStart]);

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
    setOffer(null);
    setAutosaveOn(true);
  }, [offer, setFields]);

  const discard = useCallback(() => {
    void forgetWork();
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
