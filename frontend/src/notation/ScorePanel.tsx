import type { MouseEvent, ReactNode, RefObject } from 'react';
import type { Rect } from './engine';
import { SCORE_INSET } from './cursor';

interface Props {
  containerRef: RefObject<HTMLDivElement | null>;
  highlightBox: Rect | null;
  /** A click on the score container. */
  onScoreClick?: (event: MouseEvent<HTMLDivElement>) => void;
  /** Overlays placed in the panel's frame, above the score (the Fret popover). */
  children?: ReactNode;
}

export function ScorePanel({ containerRef, highlightBox, onScoreClick, children }: Props) {
  return (
    <div
      className="relative overflow-x-auto rounded-lg border border-rule bg-white text-black"
      style={{ padding: SCORE_INSET }}
      data-testid="score-panel"
    >
      <div
        ref={containerRef}
        className="min-h-[260px] w-full cursor-pointer"
        data-testid="score-container"
        onClick={onScoreClick}
      />
      {highlightBox && (
        <div
          aria-hidden="true"
          data-testid="highlight-box"
          className="pointer-events-none absolute rounded-sm border-2 border-blue-600/70 bg-blue-600/10"
          style={{
            left: highlightBox.x + SCORE_INSET,
            top: highlightBox.y + SCORE_INSET,
            width: highlightBox.w,
            height: highlightBox.h,
          }}
        />
      )}
      {children}
    </div>
  );
}
