// Every editing operation the editor offers, named for the history and paired with the part of
// the score it changes, and the one way to run such an operation so that it can be undone.
import { clamp, durationLabel, type EditCursor } from './cursor';
import type { Duration, Score } from './engine';
import * as edits from './edits';
import { inPlaceChange, type HistoryStep } from './history';
import type { RegionKind } from './scoreRegions';

export interface UndoableEdit {
  /** The step's name in the Undo and Redo tooltips. */
  label: string;
  region: RegionKind;
  run(score: Score, cursor: EditCursor): edits.EditResult | null;
}

const EFFECT_LABELS: Record<edits.EffectKind, string> = {
  vibrato: 'Vibrato',
  palmMute: 'Palm Mute',
  letRing: 'Let Ring',
  harmonic: 'Harmonic',
};

const barEdit = (label: string, run: UndoableEdit['run']): UndoableEdit => ({ label, region: 'bar', run });
const barsEdit = (label: string, run: UndoableEdit['run']): UndoableEdit => ({ label, region: 'bars', run });

export const undoable = {
  setFret: (displayString: number, fret: number, advance: boolean) =>
    barEdit(`Fret ${clamp(Math.trunc(fret), 0, edits.MAX_FRET)} on string ${displayString + 1}`, (s, c) =>
      edits.setFret(s, c, displayString, fret, advance),
    ),
  clearNote: () => barEdit('Clear', edits.clearNote),
  setDuration: (duration: Duration) =>
    barEdit(`Duration ${durationLabel(duration)}`, (s, c) => edits.setDuration(s, c, duration)),
  toggleDot: () => barEdit('Dot', edits.toggleDot),
  makeRest: () => barEdit('Rest', edits.makeRest),
  toggleEffect: (kind: edits.EffectKind) =>
    barEdit(EFFECT_LABELS[kind], (s, c) => edits.toggleEffect(s, c, kind)),
  insertEmptyBeat: () => barEdit('+ Beat', edits.insertEmptyBeat),
  deleteCursorBeat: () => barEdit('- Beat', edits.deleteCursorBeat),
  appendBar: () => barsEdit('+ Bar', edits.appendBar),
  removeLastBar: () => barsEdit('- Bar', edits.removeLastBar),
  insertBar: () => barsEdit('Insert Bar', edits.insertBarBefore),
  deleteBar: () => barsEdit('Delete Bar', edits.deleteCursorBar),
  setTempo: (value: number) => ({
    label: `Tempo ${clamp(value, edits.MIN_TEMPO, edits.MAX_TEMPO)}`,
    region: 'tempo' as const,
    run: (s: Score, c: EditCursor) => edits.setTempo(s, c, value),
  }),
} satisfies Record<string, (...args: never[]) => UndoableEdit>;

export interface PerformedEdit {
  result: edits.EditResult;
  step: HistoryStep;
}

/**
 * Runs an edit on the score and answers its result with the history step that undoes it, or null
 * when the edit changed nothing. The caller finishes and draws the score.
 */
export function performEdit(score: Score, cursor: EditCursor, edit: UndoableEdit): PerformedEdit | null {
  const change = inPlaceChange(score, cursor, edit.region, 0);
  const result = edit.run(score, cursor);
  if (!result) return null;
  change.firstChangedMasterBar = result.firstChangedMasterBar ?? 0;
  return {
    result,
    step: {
      label: edit.label,
      cursorBefore: cursor,
      cursorAfter: result.cursor,
      change,
      region: edit.region,
    },
  };
}
