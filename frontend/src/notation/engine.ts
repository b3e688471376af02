// The one place that talks to the notation kit. The browser engine (drawing, hit-testing, player)
// and the Node-safe model helpers (parsing, constructors, exports) all live here, so the rest of the
// editor works on plain model objects and this module's small surface.
import * as alphaTab from '@coderline/alphatab';
import { playbackOnlyScroll } from './playbackScroll';

export type Score = alphaTab.model.Score;
export type Track = alphaTab.model.Track;
export type Staff = alphaTab.model.Staff;
export type Bar = alphaTab.model.Bar;
export type Voice = alphaTab.model.Voice;
export type Beat = alphaTab.model.Beat;
export type Note = alphaTab.model.Note;
export type MasterBar = alphaTab.model.MasterBar;
export type KitSettings = alphaTab.Settings;
export type BoundsLookup = alphaTab.rendering.BoundsLookup;

export const Duration = alphaTab.model.Duration;
export type Duration = alphaTab.model.Duration;
export const VibratoType = alphaTab.model.VibratoType;
export const GraceType = alphaTab.model.GraceType;
export const HarmonicType = alphaTab.model.HarmonicType;
export const AutomationType = alphaTab.model.AutomationType;
export const StaveProfile = alphaTab.StaveProfile;
export type StaveProfile = alphaTab.StaveProfile;

/** A rectangle in CSS pixels relative to the score container. */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

// ---------------------------------------------------------------------------------------------
// Model helpers (no DOM; used by the edit operations and by tests in Node)

/** Kit settings with the kit's defaults. */
export function defaultSettings(): KitSettings {
  return new alphaTab.Settings();
}

/**
 * Brings a score's derived data up to date after an edit: indexes and neighbour links of master
 * bars, bars and the outer beats (the kit sets those only when a bar is appended), the repeat
 * groups that playback and drawing read (the kit builds them only while importing), then the
 * kit's own finish (beat links, start positions, durations).
 */
export function finishScore(score: Score, settings: KitSettings): void {
  relinkBars(score);
  score.rebuildRepeatGroups();
  score.finish(settings);
}

function relinkBars(score: Score): void {
  const masterBars = score.masterBars;
  masterBars.forEach((masterBar, i) => {
    masterBar.score = score;
    masterBar.index = i;
    masterBar.previousMasterBar = masterBars[i - 1] ?? null;
    masterBar.nextMasterBar = masterBars[i + 1] ?? null;
  });
  // finish() derives every later start from the one before it.
  if (masterBars[0]) masterBars[0].start = 0;
  for (const track of score.tracks) {
    for (const staff of track.staves) {
      const bars = staff.bars;
      bars.forEach((bar, i) => {
        bar.staff = staff;
        bar.index = i;
        bar.previousBar = bars[i - 1] ?? null;
        bar.nextBar = bars[i + 1] ?? null;
      });
      // finish() chains beats across bar lines, but never clears a link out of the score's ends.
      for (const voice of bars[0]?.voices ?? []) {
        const first = voice.beats[0];
        if (first) first.previousBeat = null;
      }
      for (const voice of bars[bars.length - 1]?.voices ?? []) {
        const last = voice.beats[voice.beats.length - 1];
        if (last) last.nextBeat = null;
      }
    }
  }
}

// The kit numbers bars, voices, beats and notes from counters it sets back to 0 whenever it reads a
// file. A score shown again later (undo, redo, recovered work) may hold higher ids than the counters,
// and a note added to it would share an id with one it has: the Guitar Pro file would then tie the
// wrong notes together.
const ID_COUNTERS = [
  [alphaTab.model.Bar, '_globalBarId'],
  [alphaTab.model.Voice, '_globalVoiceId'],
  [alphaTab.model.Beat, '_globalBeatId'],
  [alphaTab.model.Note, 'globalNoteId'],
] as const;

/** Moves the kit's id counters past every id the score holds, so new objects get ids of their own. */
export function reserveIds(score: Score): void {
  const highest = [-1, -1, -1, -1];
  for (const track of score.tracks) {
    for (const staff of track.staves) {
      for (const bar of staff.bars) {
        highest[0] = Math.max(highest[0]!, bar.id);
        for (const voice of bar.voices) {
          highest[1] = Math.max(highest[1]!, voice.id);
          for (const beat of voice.beats) {
            highest[2] = Math.max(highest[2]!, beat.id);
            for (const note of beat.notes) highest[3] = Math.max(highest[3]!, note.id);
          }
        }
      }
    }
  }
  ID_COUNTERS.forEach(([kind, counter], i) => {
    const statics = kind as unknown as Record<string, number>;
    statics[counter] = Math.max(statics[counter] ?? 0, highest[i]! + 1);
  });
}

/** The kit's own serialisation of a score: every track, every property, ids included. */
export function scoreToJson(score: Score): string {
  return alphaTab.model.JsonConverter.scoreToJson(score);
}

/** A score back from scoreToJson, finished; throws when the text is not such a score. */
export function scoreFromJson(json: string, settings: KitSettings = defaultSettings()): Score {
  return alphaTab.model.JsonConverter.jsonToScore(json, settings);
}

/** Parses alphaTex into a finished score; throws on a parse failure. */
export function parseTex(text: string, settings: KitSettings = defaultSettings()): Score {
  const importer = new alphaTab.importer.AlphaTexImporter();
  importer.initFromString(text, settings);
  return importer.readScore();
}

/** Reads any file format the kit knows (Guitar Pro, MusicXML, Capella, alphaTex); throws when none fits. */
export function parseScoreBytes(bytes: Uint8Array, settings: KitSettings = defaultSettings()): Score {
  return alphaTab.importer.ScoreLoader.loadScoreFromBytes(bytes, settings);
}

/** A score in the kit's own serialised form: plain data that can be posted between threads. */
export type SerialisedScore = unknown;

export function serialiseScore(score: Score): SerialisedScore {
  return alphaTab.model.JsonConverter.scoreToJsObject(score);
}

/** The score a serialised score describes, finished with the given settings. */
export function deserialiseScore(data: SerialisedScore, settings: KitSettings): Score {
  return alphaTab.model.JsonConverter.jsObjectToScore(data, settings);
}

export function newNote(kitString: number, fret: number): Note {
  const note = new alphaTab.model.Note();
  // String and fret go in before the note joins a beat: the beat files it by string on addNote.
  note.string = kitString;
  note.fret = fret;
  return note;
}

export function newEmptyBeat(duration: Duration): Beat {
  const beat = new alphaTab.model.Beat();
  beat.duration = duration;
  beat.isEmpty = true;
  return beat;
}

export function newVoice(): Voice {
  return new alphaTab.model.Voice();
}

export function newBar(): Bar {
  return new alphaTab.model.Bar();
}

export function newMasterBar(numerator: number, denominator: number): MasterBar {
  const masterBar = new alphaTab.model.MasterBar();
  masterBar.timeSignatureNumerator = numerator;
  masterBar.timeSignatureDenominator = denominator;
  return masterBar;
}

export function newTempoAutomation(bpm: number): alphaTab.model.Automation {
  const automation = new alphaTab.model.Automation();
  automation.type = AutomationType.Tempo;
  automation.value = bpm;
  automation.ratioPosition = 0;
  return automation;
}

/** An empty score with one guitar track of one staff showing notation and tablature. */
export function newGuitarScore(title: string, tuningLowToHigh: readonly number[]): Score {
  const score = new alphaTab.model.Score();
  score.title = title;
  const track = new alphaTab.model.Track();
  track.name = 'Guitar';
  track.shortName = 'gtr';
  // Acoustic nylon guitar on its own channels, as the kit's importers do for a first track.
  track.playbackInfo.program = 24;
  track.playbackInfo.primaryChannel = 0;
  track.playbackInfo.secondaryChannel = 1;
  track.ensureStaveCount(1);
  const staff = track.staves[0]!;
  staff.showTablature = true;
  staff.showStandardNotation = true;
  // The kit's tuning runs from the highest string down.
  staff.stringTuning.tunings = [...tuningLowToHigh].reverse();
  score.addTrack(track);
  return score;
}

/** A beat of one note value, dotted or not; an empty beat is a rest. */
export function newBeat(duration: Duration, dotted: boolean): Beat {
  const beat = new alphaTab.model.Beat();
  beat.duration = duration;
  beat.dots = dotted ? 1 : 0;
  return beat;
}

/**
 * The kit's Guitar Pro 7 writer as it is. Percussion notes and notes without a usable string come
 * out in a form other readers drop; gpExport.ts prepares the score for it.
 */
export function exportGp7(score: Score, settings: KitSettings): Uint8Array {
  return new alphaTab.exporter.Gp7Exporter().export(score, settings);
}

/** A deep copy of a score, finished, that can be changed without touching the original. */
export function cloneScore(score: Score, settings: KitSettings): Score {
  return deserialiseScore(serialiseScore(score), settings);
}

export type PercussionArticulation = alphaTab.model.InstrumentArticulation;

/** An articulation of the kit's own: played as `outputMidiNumber`, known by `id`. */
export function newPercussionArticulation(id: number, outputMidiNumber: number): PercussionArticulation {
  const articulation = new alphaTab.model.InstrumentArticulation();
  articulation.id = id;
  articulation.outputMidiNumber = outputMidiNumber;
  articulation.elementType = 'Percussion';
  return articulation;
}

let defaultKit: Map<number, PercussionArticulation> | null = null;

/**
 * The kit's built-in drum articulations by id. A percussion note whose index lies past its track's
 * own list names one of these by id (Guitar Pro 3-5 imports leave the track list empty). The kit
 * does not publish the table, but its Guitar Pro 7 writer lists all of it for such a track, so one
 * round trip of an empty drum track reads it back.
 */
export function defaultPercussionArticulations(): Map<number, PercussionArticulation> {
  if (defaultKit) return defaultKit;
  const settings = defaultSettings();
  const score = parseTex('. r.1', settings);
  score.tracks[0]!.staves[0]!.isPercussion = true;
  const back = parseScoreBytes(exportGp7(score, settings), settings);
  defaultKit = new Map(back.tracks[0]!.percussionArticulations.map((a) => [a.id, a]));
  return defaultKit;
}

/** The articulation a percussion note sounds with, as the kit's MIDI generator resolves it. */
export function articulationOf(note: Note): PercussionArticulation | null {
  const index = note.percussionArticulation;
  if (index < 0) return null;
  const own = note.beat.voice.bar.staff.track.percussionArticulations;
  return index < own.length ? own[index]! : (defaultPercussionArticulations().get(index) ?? null);
}

/** The bytes of a Standard MIDI File (format 0, 960 ticks) of every track, repeats played through. */
export function exportMidi(score: Score, settings: KitSettings): Uint8Array {
  const file = new alphaTab.midi.MidiFile();
  const handler = new alphaTab.midi.AlphaSynthMidiFileHandler(file, true);
  new alphaTab.midi.MidiFileGenerator(score, settings, handler).generate();
  endTracksAfterLastEvent(file);
  return file.toBinary();
}

/**
 * The generator ends a track at the nominal end of its last bar. A bar holding more than its time
 * signature (common in imported files) has notes after that point, and a strict reader stops at
 * the first End-of-Track; so every track gets exactly one, after its last event.
 */
function endTracksAfterLastEvent(file: alphaTab.midi.MidiFile): void {
  file.tracks.forEach((track, index) => {
    const events = track.events.filter((e) => e.type !== alphaTab.midi.MidiEventType.EndOfTrack);
    const lastTick = events.reduce((tick, e) => Math.max(tick, e.tick), 0);
    events.push(new alphaTab.midi.EndOfTrackEvent(index, lastTick));
    // The list is the track's own (read-only only in its type): refill it in place.
    track.events.length = 0;
    for (const event of events) track.events.push(event);
  });
}

// ---------------------------------------------------------------------------------------------
// The browser engine

export const FONT_DIRECTORY = '/alphatab/font/';
export const SOUNDFONT_URL = '/alphatab/soundfont/sonivox.sf2';

export interface EngineHandlers {
  /** A new score was announced (raised inside tex/load, before they return). */
  scoreLoaded(score: Score): void;
  /** A render finished; the bounds lookup now describes it. */
  renderFinished(): void;
  playerStateChanged(playing: boolean): void;
  /** The kit reported an error; message is empty when it gave none. */
  error(message: string): void;
}

export interface CommitOptions {
  /** The note to sound after the redraw. */
  note?: Note | null;
  /** First master bar the edit touched; lets the kit keep the layout before it. */
  firstChangedMasterBar?: number;
}

/** The status line's answer to a play request when the page has no audio output. */
export const PLAYBACK_UNAVAILABLE = 'Playback unavailable: no audio output device.';

/**
 * Whether the page can sound anything. The desktop shell turns Web Audio off when the sound server
 * has no output device, since the output would otherwise wait for one and stop the page.
 */
export function webAudioAvailable(): boolean {
  return 'AudioContext' in window || 'webkitAudioContext' in window;
}

function engineSettings(profile: StaveProfile, playback: boolean): KitSettings {
  const settings = new alphaTab.Settings();
  settings.core.fontDirectory = FONT_DIRECTORY;
  settings.core.useWorkers = true;
  settings.core.includeNoteBounds = true;
  settings.player.playerMode = playback
    ? alphaTab.PlayerMode.EnabledSynthesizer
    : alphaTab.PlayerMode.Disabled;
  settings.player.enableCursor = true;
  settings.player.enableUserInteraction = true;
  settings.player.soundFont = SOUNDFONT_URL;
  settings.display.staveProfile = profile;
  return settings;
}

/** The parts of the kit's Web Audio output that the start/stop guard below touches. */
interface SynthOutput {
  play(): void;
  pause(): void;
  source: AudioBufferSourceNode | null;
}

const guardedOutputs = new WeakSet<object>();
// A start that has not arrived after this long is taken as failed; the next play starts afresh.
const START_TIMEOUT_MS = 5000;

/**
 * The kit's audio-worklet output starts its buffer source only after the worklet module has
 * loaded, but stops it at once on pause. A pause that lands in between (a second fret written
 * while the first still sounds, or the MIDI reload of an edit) throws "cannot call stop without
 * calling start first" and leaves the output half set up. The guard defers such a pause until the
 * source has started, and lets a play that arrives meanwhile reuse the start on its way.
 */
function guardSynthOutput(output: SynthOutput | null | undefined): void {
  if (!output || typeof output.play !== 'function' || guardedOutputs.has(output)) return;
  guardedOutputs.add(output);
  const play = output.play.bind(output);
  const pause = output.pause.bind(output);
  let pendingSince = 0;
  let cancelled = false;
  output.play = () => {
    if (pendingSince && performance.now() - pendingSince < START_TIMEOUT_MS) {
      cancelled = false;
      return;
    }
    pendingSince = 0;
    play();
    const source = output.source;
    if (!source) return;
    pendingSince = performance.now();
    cancelled = false;
    const start = source.start.bind(source);
    source.start = (...args: Parameters<AudioBufferSourceNode['start']>) => {
      start(...args);
      if (output.source !== source) return;
      pendingSince = 0;
      if (cancelled) {
        cancelled = false;
        // The kit connects the worklet right after start(); stop once that is done.
        queueMicrotask(() => output.pause());
      }
    };
  };
  output.pause = () => {
    if (pendingSince) {
      cancelled = true;
      return;
    }
    pause();
  };
}

/**
 * One kit instance drawing into one container. Create it once per editor; every cursor move,
 * edit, profile switch and import works on the same engine until destroy().
 */
export class NotationEngine {
  readonly container: HTMLElement;
  readonly api: alphaTab.AlphaTabApi;
  /** False when there is no audio output: drawing and editing work, play requests do nothing. */
  readonly playbackAvailable: boolean;
  private readonly removers: Array<() => void>;
  private destroyed = false;

  /** Creates the engine and subscribes the handlers; no score is loaded yet. */
  constructor(
    container: HTMLElement,
    handlers: EngineHandlers,
    profile: StaveProfile = StaveProfile.ScoreTab,
  ) {
    this.container = container;
    this.playbackAvailable = webAudioAvailable();
    this.api = new alphaTab.AlphaTabApi(container, engineSettings(profile, this.playbackAvailable));
    this.api.customScrollHandler = playbackOnlyScroll(this.api);
    // Subscribed before the first tex(): scoreLoaded is raised inside that call. The kit calls a
    // handler at once when its event already happened, so none of these may unsubscribe itself.
    this.guardPlayer();
    this.removers = [
      this.api.scoreLoaded.on((score) => {
        reserveIds(score);
        this.guardPlayer();
        handlers.scoreLoaded(score);
      }),
      this.api.postRenderFinished.on(() => handlers.renderFinished()),
      this.api.playerStateChanged.on((args) =>
        handlers.playerStateChanged(args.state === alphaTab.synth.PlayerState.Playing),
      ),
      this.api.error.on((err) => handlers.error(err?.message ?? '')),
    ];
  }

  private guardPlayer(): void {
    // The kit picks its audio-worklet output by this rule, else a script-processor output whose
    // start is immediate and needs no guard.
    const usesWorklet =
      window.isSecureContext &&
      'AudioWorkletNode' in window &&
      this.api.settings.player.outputMode === alphaTab.PlayerOutputMode.WebAudioAudioWorklets;
    if (!usesWorklet) return;
    guardSynthOutput(this.api.player?.output as unknown as SynthOutput | undefined);
  }

  get settings(): KitSettings {
    return this.api.settings;
  }

  /** Bounds of the last completed render, or null before the first. */
  get boundsLookup(): BoundsLookup | null {
    return this.api.renderer.boundsLookup ?? null;
  }

  /** Parses and shows alphaTex; the score is announced before this returns, failures go to error. */
  tex(text: string): void {
    this.api.tex(text);
  }

  /**
   * Shows another score object (one parsed by the import worker, built by a transcription, or brought
   * back by the history) with one track; it is announced like a load before this returns.
   */
  show(score: Score, trackIndex = 0): void {
    this.api.renderScore(score, [trackIndex]);
  }

  /** Draws a score already announced again with one track; no new scoreLoaded. */
  renderTrack(score: Score, trackIndex: number): void {
    this.api.renderScore(score, [trackIndex]);
  }

  /**
   * Publishes an in-place edit: finishes the score, redraws the track, rebuilds the player's
   * MIDI so whole-score playback follows the edit, then sounds the edited note.
   */
  commit(score: Score, trackIndex: number, options: CommitOptions = {}): void {
    finishScore(score, this.settings);
    const hints: alphaTab.rendering.RenderHints = { reuseViewport: true };
    if (options.firstChangedMasterBar !== undefined)
      hints.firstChangedMasterBar = options.firstChangedMasterBar;
    this.api.renderScore(score, [trackIndex], hints);
    this.api.loadMidiForScore();
    if (options.note) this.api.playNote(options.note);
  }

  /** Applies another stave profile and draws the current score again. */
  setStaveProfile(profile: StaveProfile): void {
    this.api.settings.display.staveProfile = profile;
    this.api.updateSettings();
    this.api.render();
  }

  /** The drawn box of a beat, or null when it is not drawn. */
  beatBounds(beat: Beat): Rect | null {
    const b = this.boundsLookup?.findBeat(beat)?.visualBounds;
    return b ? { x: b.x, y: b.y, w: b.w, h: b.h } : null;
  }

  /**
   * The beat's column: its drawn x and width over the full height of its bar, so the box spans
   * standard notation and tablature alike. Null when the beat is not drawn.
   */
  beatColumn(beat: Beat): Rect | null {
    const found = this.boundsLookup?.findBeat(beat);
    const b = found?.visualBounds;
    if (!b) return null;
    const bar = this.barBoundsOfBeat(beat);
    return bar && bar.h > 0 ? { x: b.x, y: bar.y, w: b.w, h: bar.h } : { x: b.x, y: b.y, w: b.w, h: b.h };
  }

  /**
   * The drawn box of the bar that holds a beat, over every stave the bar is drawn on (standard
   * notation and tablature each record bounds of their own), or null when it is not drawn.
   */
  barBoundsOfBeat(beat: Beat): Rect | null {
    const barBounds = this.boundsLookup?.findBeat(beat)?.barBounds;
    if (!barBounds) return null;
    const parts = (barBounds.masterBarBounds?.bars ?? [barBounds])
      .filter((part) => part.bar === barBounds.bar)
      .map((part) => part.visualBounds);
    if (parts.length === 0) return null;
    const top = Math.min(...parts.map((p) => p.y));
    const bottom = Math.max(...parts.map((p) => p.y + p.h));
    const left = Math.min(...parts.map((p) => p.x));
    const right = Math.max(...parts.map((p) => p.x + p.w));
    return { x: left, y: top, w: right - left, h: bottom - top };
  }

  /** The drawn box of a bar over all its staves, or null when it is not drawn (or has no beats). */
  barBounds(bar: Bar): Rect | null {
    const first = bar.voices[0]?.beats[0];
    return first ? this.barBoundsOfBeat(first) : null;
  }

  /**
   * The drawn box of the lowest stave of the bar that holds a beat: the tablature whenever the
   * profile draws one, since it lies below standard notation. Its top and bottom are the outer
   * tab lines, which maps a click's height to a string. Null when the bar is not drawn.
   */
  lowestStaveBoundsOfBeat(beat: Beat): Rect | null {
    const barBounds = this.boundsLookup?.findBeat(beat)?.barBounds;
    if (!barBounds) return null;
    const parts = (barBounds.masterBarBounds?.bars ?? [barBounds]).filter(
      (part) => part.bar === barBounds.bar,
    );
    const lowest = parts.reduce<(typeof parts)[number] | undefined>(
      (low, part) => (!low || part.visualBounds.y > low.visualBounds.y ? part : low),
      undefined,
    )?.visualBounds;
    return lowest ? { x: lowest.x, y: lowest.y, w: lowest.w, h: lowest.h } : null;
  }

  /** The beat drawn at a point of the container, or null outside every staff system. */
  beatAtPos(x: number, y: number): Beat | null {
    return this.boundsLookup?.getBeatAtPos(x, y) ?? null;
  }

  /** The note of a beat whose head box holds the point, or null. */
  noteAtPos(beat: Beat, x: number, y: number): Note | null {
    return this.boundsLookup?.getNoteAtPos(beat, x, y) ?? null;
  }

  playNote(note: Note): void {
    this.api.playNote(note);
  }

  playBeat(beat: Beat): void {
    this.api.playBeat(beat);
  }

  playPause(): void {
    this.api.playPause();
  }

  stop(): void {
    this.api.stop();
  }

  setMetronome(on: boolean): void {
    this.api.metronomeVolume = on ? 1 : 0;
  }

  setLooping(on: boolean): void {
    this.api.isLooping = on;
  }

  setPlaybackSpeed(factor: number): void {
    this.api.playbackSpeed = factor;
  }

  /** Unsubscribes, stops the player and workers and lets go of the container. */
  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    for (const remove of this.removers) remove();
    this.api.destroy();
  }
}
