// What the viewer shows, read in the page itself: its title, messages and notice, the controls, the main
// area's scrolling and sizes, and each slot's page, size, place and drawing. The page tests run it in
// Chromium and the end-to-end tests in the real web view, so both read the same state in the same shape.
// It is run as page script, so it uses nothing from outside itself.
export function readView() {
  const $ = (id) => document.getElementById(id);
  const main = $('main');
  const band = [main.scrollTop - 600, main.scrollTop + main.clientHeight + 600];
  return {
    title: document.title,
    fname: $('fname').textContent,
    fnameTitle: $('fname').title,
    err: $('err').textContent,
    dropHidden: $('drop').classList.contains('hide'),
    toast: $('toast').classList.contains('on') ? $('toast').textContent : null,
    pg: $('pg').value,
    count: $('count').textContent,
    zl: $('zl').textContent,
    disabled: Object.fromEntries(
      ['prev', 'pg', 'next', 'zout', 'zl', 'zin', 'fit', 'save', 'print'].map((id) => [id, $(id).disabled]),
    ),
    scrollTop: main.scrollTop,
    maxScroll: main.scrollHeight - main.clientHeight,
    clientWidth: main.clientWidth,
    clientHeight: main.clientHeight,
    slots: [...$('pages').children].map((el) => ({
      n: Number(el.dataset.n),
      done: el.dataset.done === undefined ? null : Number(el.dataset.done),
      w: el.offsetWidth,
      h: el.offsetHeight,
      top: el.offsetTop,
      left: el.offsetLeft,
      inBand: el.offsetTop < band[1] && el.offsetTop + el.offsetHeight > band[0],
      child: el.firstChild ? el.firstChild.tagName : null,
      canvas: el.firstChild && el.firstChild.tagName === 'CANVAS' ? [el.firstChild.width, el.firstChild.height] : null,
    })),
  };
}
