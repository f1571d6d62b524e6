// Progress of long work. Work that runs longer than a moment shows its progress on a bar; quick work shows
// nothing, so small files look as they always did. A bar follows several pieces of work and shows the
// newest that is due; it joins the page the first time it is shown. The header's bar serves loads, print
// preparations and copies; another bar (a search's, in the find bar) gets the same behaviour from
// progressBar(its id, its place).
const PROGRESS_DELAY = 300;
const PROGRESS_ATTRS = ['aria-valuemin', 'aria-valuenow', 'aria-valuemax', 'aria-valuetext'];
// Made when a bar first shows an amount: setting a number format up takes the engine some 17 ms, which
// at start-up held the first page up.
let amountFormat = null;
export const amount = (x) => (amountFormat ??= new Intl.NumberFormat('en', { maximumFractionDigits: 1 })).format(x);
const amountText = (done, total, unit) =>
  unit === 'bytes'
    ? `${amount(done / 2 ** 20)} of ${amount(total / 2 ** 20)} MB`
    : `${amount(done)} of ${amount(total)} ${unit}`;

// Returns track(label, replaces) for the bar with this id, which place(el) puts into the page: it starts
// a piece of work named label and returns it, with set(done, total, unit) (a total of 0: not known) and
// end(). Work that takes over from replaces ends it, and keeps the bar up when replaces was shown.
export function progressBar(id, place) {
  const works = []; // under way, oldest first
  let el = null;
  let fill = null;
  function show() {
    const w = works.findLast((x) => x.due);
    if (!w) {
      if (el) el.classList.add('hide');
      return;
    }
    if (!el) {
      el = document.createElement('div');
      el.id = id;
      el.className = 'progress';
      el.setAttribute('role', 'progressbar');
      fill = el.appendChild(document.createElement('div'));
      place(el);
    }
    el.classList.remove('hide');
    el.setAttribute('aria-label', w.label);
    el.classList.toggle('busy', !w.total);
    if (!w.total) {
      for (const a of PROGRESS_ATTRS) el.removeAttribute(a);
      fill.style.width = '';
      return;
    }
    el.setAttribute('aria-valuemin', 0);
    el.setAttribute('aria-valuenow', w.done);
    el.setAttribute('aria-valuemax', w.total);
    el.setAttribute('aria-valuetext', amountText(w.done, w.total, w.unit));
    fill.style.width = `${Math.min(100, (100 * w.done) / w.total)}%`;
  }
  return function track(label, replaces = null) {
    const w = { label, done: 0, total: 0, unit: '', due: false, timer: 0 };
    const work = {
      get shown() {
        return w.due;
      },
      set(done, total, unit = '') {
        Object.assign(w, { done, total, unit });
        if (w.due) show();
      },
      end() {
        clearTimeout(w.timer);
        const i = works.indexOf(w);
        if (i < 0) return;
        works.splice(i, 1);
        if (w.due) show();
        w.due = false; // no longer shown: work that takes over from it waits its own moment
      },
    };
    works.push(w);
    if (replaces && replaces.shown) {
      w.due = true;
      show();
    } else {
      w.timer = setTimeout(() => {
        w.due = true;
        show();
      }, PROGRESS_DELAY);
    }
    if (replaces) replaces.end();
    return work;
  };
}

export const headerBar = progressBar('progress', (el) => document.querySelector('header').after(el));
