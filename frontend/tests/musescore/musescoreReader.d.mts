export declare function midiFromMuseScore(texts: string[]): Uint8Array[];
