// A page function for the benches: window.__firstCanvas becomes the page's time (performance.now()) at which the
// first page's canvas appeared; 0 until then.
export function watchFirstCanvas() {
  window.__firstCanvas = 0;
  const pages = document.getElementById('pages');
  const seen = new MutationObserver(() => {
    if (pages.querySelector('.page[data-n="1"] > canvas')) {
      window.__firstCanvas = performance.now();
      seen.disconnect();
    }
  });
  seen.observe(pages, { childList: true, subtree: true });
}
