// The editor's controller: owns the engine, the current score and the editor state, and offers
// the cursor placement and every edit operation to the editor's components.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { NotationEngine, type Duration, type Note, type Score, type StaveProfile } from './engine';
import {
  cursorSelection,
  highlightBoxFrom,
  loadedMessage,
  noteAtCursor,
  placeCursor as placeCursorIn,
  type CursorSelection,
  type EditCursor,
} from './cursor';
import * as edits from './edits';
import { cursorFields, cursorOf, initialEditorState, type EditorState } from './editorState';
import { TEMPLATES } from './templates';

export interface EditorActions {
  setFret(displayString: number, fret: number, advance: boolean): void;
  advanceCursor(): void;
  clearNote(): void;
  setDuration(duration: Duration): void;
  toggleDot(): void;
  makeRest(): void;
  toggleEffect(kind: edits.EffectKind): void;
  insertEmptyBeat(): void;
  deleteCursorBeat(): void;
  appendBar(): void;
  removeLastBar(): void;
  setTempo(value: number): void;
  switchProfile(profile: StaveProfile): void;
  switchTrack(track: number): void;
  /** Shows alphaTex through the engine (templates and alphaTex imports). */
  loadTex(text: string): void;
}

export interface NotationEditorController {
  state: EditorState;
  /** Always the latest state, also between a change and the redraw it causes. */
  stateRef: RefObject<EditorState>;
  /** Merges fields into the state; reads through stateRef see them at once. */
  update(patch: Partial<EditorState>): void;
  setStatus(message: string): void;
  engineRef: RefObject<NotationEngine | null>;
  scoreRef: RefObject<Score | null>;
  /** Attach to the score container element; the engine is created once it exists. */
  containerRef: RefObject<HTMLDivElement | null>;
  /** Attach to the editor section (keyboard focus). */
  sectionRef: RefObject<HTMLElement | null>;
  /** The cursor as it stands now (from stateRef). */
  cursor(): EditCursor;
  /** The selection of the latest cursor and score (computed afresh). */
  currentSelection(): CursorSelection;
  /** The selection of the rendered state, derived when a cursor index or renderRevision changes. */
  selection: CursorSelection;
  cursorNote: Note | null;
  placeCursor(score: Score, track: number, bar: number, beat: number): void;
  updateHighlight(): void;
  actions: EditorActions;
}

export function useNotationEditor(): NotationEditorController {
  const [state, setState] = useState<EditorState>(initialEditorState);
  const stateRef = useRef<EditorState>(initialEditorState);
  const engineRef = useRef<NotationEngine | null>(null);
  const scoreRef = useRef<Score | null>(null);
  const containerRef = useRef<HTMLDivElement | null>(null);
  const sectionRef = useRef<HTMLElement | null>(null);

  const update = useCallback((patch: Partial<EditorState>) => {
    stateRef.current = { ...stateRef.current, ...patch };
    setState(stateRef.current);
  }, []);

  const setStatus = useCallback((message: string) => update({ editorStatus: message }), [update]);
  const cursor = useCallback(() => cursorOf(stateRef.current), []);
  const currentSelection = useCallback(
    () => cursorSelection(scoreRef.current, cursorOf(stateRef.current)),
    [],
  );

  const placeCursor = useCallback(
    (score: Score, track: number, bar: number, beat: number) => {
      const placed = placeCursorIn(score, track, bar, beat, stateRef.current.cursorString);
      update({
        ...cursorFields(placed.cursor),
        trackNames: placed.trackNames,
        tempoField: placed.tempoField,
        renderRevision: stateRef.current.renderRevision + 1,
      });
    },
    [update],
  );

  const updateHighlight = useCallback(() => {
    const engine = engineRef.current;
    const score = scoreRef.current;
    let box = null;
    if (engine && score && engine.boundsLookup) {
      const { beat } = cursorSelection(score, cursorOf(stateRef.current));
      box = beat ? highlightBoxFrom(engine.beatColumn(beat)) : null;
    }
    const old = stateRef.current.highlightBox;
    const same =
      old && box ? old.x === box.x && old.y === box.y && old.w === box.w && old.h === box.h : old === box;
    if (!same) update({ highlightBox: box });
  }, [update]);

  // Engine set-up once the container exists; teardown when the editor goes away.
  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const engine = new NotationEngine(
      container,
      {
        scoreLoaded(score) {
          scoreRef.current = score;
          placeCursor(score, 0, 0, 0);
          update({ popoverAnchor: null, scoreReady: true, editorStatus: loadedMessage(score) });
        },
        renderFinished() {
          // A count of finished renders on the container lets tests and benchmarks await a redraw.
          container.dataset.renders = String(Number(container.dataset.renders ?? 0) + 1);
          updateHighlight();
        },
        playerStateChanged(playing) {
          update({ isPlaying: playing });
        },
        error(message) {
          update({ editorStatus: `Engine notice: ${message || 'Could not parse file.'}` });
        },
      },
      stateRef.current.activeProfile,
    );
    engineRef.current = engine;
    engine.tex(TEMPLATES[0]!.tex);
    return () => {
      engine.destroy();
      engineRef.current = null;
      scoreRef.current = null;
    };
  }, [placeCursor, update, updateHighlight]);

  // The box follows cursor moves at once with the last render's bounds; the next render corrects it.
  useEffect(() => {
    updateHighlight();
  }, [state.cursorTrack, state.cursorBar, state.cursorBeat, state.renderRevision, updateHighlight]);

  /** Publishes an edit's result: redraw, MIDI rebuild and preview, then the new cursor and messages. */
  const commit = useCallback(
    (result: edits.EditResult | null) => {
      const engine = engineRef.current;
      const score = scoreRef.current;
      if (!result || !engine || !score) return;
      let notice: string | null = null;
      try {
        engine.commit(score, result.cursor.track, {
          note: result.note ?? null,
          firstChangedMasterBar: result.firstChangedMasterBar,
        });
      } catch (err) {
        // The kit threw while finishing or sounding the edited score; the edit stays in the model
        // and the user sees why the drawing or playback did not follow.
        notice = `Engine notice: ${(err instanceof Error && err.message) || 'Could not parse file.'}`;
      }
      const patch: Partial<EditorState> = {
        ...cursorFields(result.cursor),
        renderRevision: stateRef.current.renderRevision + 1,
      };
      if (result.tempoField !== undefined) patch.tempoField = result.tempoField;
      if (result.status !== undefined) patch.editorStatus = result.status;
      if (notice !== null) patch.editorStatus = notice;
      update(patch);
    },
    [update],
  );

  const actions = useMemo<EditorActions>(() => {
    // Every edit needs the engine: without it nothing is changed or committed.
    const run = (op: (score: Score, at: EditCursor) => edits.EditResult | null) => {
      const score = scoreRef.current;
      if (!engineRef.current || !score) return;
      commit(op(score, cursorOf(stateRef.current)));
    };
    return {
      setFret: (d, fret, advance) => run((s, c) => edits.setFret(s, c, d, fret, advance)),
      advanceCursor: () =>
        update(cursorFields(edits.advanceCursor(scoreRef.current, cursorOf(stateRef.current)))),
      clearNote: () => run(edits.clearNote),
      setDuration: (duration) => run((s, c) => edits.setDuration(s, c, duration)),
      toggleDot: () => run(edits.toggleDot),
      makeRest: () => run(edits.makeRest),
      toggleEffect: (kind) => run((s, c) => edits.toggleEffect(s, c, kind)),
      insertEmptyBeat: () => run(edits.insertEmptyBeat),
      deleteCursorBeat: () => run(edits.deleteCursorBeat),
      appendBar: () => run(edits.appendBar),
      removeLastBar: () => run(edits.removeLastBar),
      setTempo: (value) => run((s, c) => edits.setTempo(s, c, value)),
      switchProfile: (profile) => {
        update({ activeProfile: profile });
        engineRef.current?.setStaveProfile(profile);
      },
      switchTrack: (track) => {
        const engine = engineRef.current;
        const score = scoreRef.current;
        if (!engine || !score) return;
        placeCursor(score, track, 0, 0);
        engine.renderTrack(score, stateRef.current.cursorTrack);
      },
      loadTex: (text) => engineRef.current?.tex(text),
    };
  }, [commit, placeCursor, update]);

  const selection = useMemo(
    () =>
      cursorSelection(scoreRef.current, {
        track: state.cursorTrack,
        bar: state.cursorBar,
        beat: state.cursorBeat,
      }),
    // renderRevision is the signal that the score changed in place.
    [state.cursorTrack, state.cursorBar, state.cursorBeat, state.renderRevision],
  );
  const cursorNote = noteAtCursor(selection, state.cursorString);

  return {
    state,
    stateRef,
    update,
    setStatus,
    engineRef,
    scoreRef,
    containerRef,
    sectionRef,
    cursor,
    currentSelection,
    selection,
    cursorNote,
    placeCursor,
    updateHighlight,
    actions,
  };
}
