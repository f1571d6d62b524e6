// The measuring of a new document's pages after its first layout, in the background, and waiting for it.
import { nextReport, viewDraws } from './draw.js';
import { fitBox, fitScale, fitSlots, relayout } from './layout.js';
import { MEASURE_SLICE, measured } from './pages.js';
import { view } from './state.js';
import { nextTurn, pause } from './turns.js';

let measuring = null; // the measuring of the open document's pages while it runs

// Measures pages 2 on after the first layout, in page order, while the first pages are drawn: it starts once
// the view's first drawings have begun and gives the event loop a turn after each slice, so the drawings and
// the frames that show them go on in between. While the view's drawings run, a slice is one page: measuring
// shares the page's one thread with the library's drawing, and whole slices held the first page up. The
// slots take the measured sizes as they come, the page being read staying where it is; once all are
// measured the column is the layout of the measured pages.
// Resolves with false when another document replaced d meanwhile; rejects when a page cannot be fetched.
export function measureRest(d, onPage) {
  const run = (async () => {
    await Promise.race([nextReport(), pause(100)]);
    for (let i = 2; i <= d.numPages; i++) {
      if (view.doc !== d) return false;
      if (!view.base[i - 1].p) {
        const p = await d.getPage(i);
        if (view.doc !== d) return false;
        measured(i, p);
      }
      onPage(i, d.numPages);
      if (i % MEASURE_SLICE === 0) {
        fitSlots();
        await nextTurn();
      } else if (viewDraws.size) {
        await nextTurn();
      }
    }
    if (view.doc !== d) return false;
    // The main area's width as the fit layout found it: a scroll bar that came since is the resize handler's.
    if (view.fitMode && fitScale(view.auto, fitBox.cw) !== view.scale) relayout();
    else fitSlots();
    return true;
  })();
  measuring = run;
  run
    .catch(() => {})
    .finally(() => {
      if (measuring === run) measuring = null;
    });
  return run;
}

// Waits for the measuring of the document shown, and of any document that replaces it meanwhile.
export async function allMeasured() {
  while (measuring) await measuring.catch(() => {});
}
