// The page colour button and its menu (made with the first document), and what a change of tone does: the
// pages drawn again in the new tone, the reading position kept.
import { $ } from './elements.js';
import { layout } from './layout.js';
import { focusPages, readingFrac, scrollToFrac } from './navigate.js';
import { TONE_LABELS, pageTone, setToneChoice, showTone, startToneWorkers, toneChoice } from './page-colours.js';
import { view } from './state.js';

let toneButton = null; // the header's page colour button and its menu, made with the first document
let toneMenu = null;

// The menu checks the choice in force.
function showToneChoice() {
  if (!toneMenu) return;
  for (const item of toneMenu.children) item.setAttribute('aria-checked', String(item.dataset.tone === toneChoice));
}

// A change of tone draws the pages again, the reading position kept.
export function toneChanged(before) {
  showTone();
  showToneChoice();
  if (!view.doc || pageTone() === before) return;
  const n = view.cur;
  const frac = readingFrac(n);
  layout(n);
  scrollToFrac(n, frac, 'instant');
}

function chooseTone(t) {
  const before = pageTone();
  setToneChoice(t);
  toneChanged(before);
}

// The page colour button (in the zoom group, after Fit) and its menu of the four choices.
export function makeToneUi() {
  if (toneButton) return;
  $('fit').insertAdjacentHTML(
    'afterend',
    `<button id="tone" title="Page colour" aria-label="Page colour"
    aria-haspopup="menu" aria-expanded="false" aria-controls="tonemenu"><svg width="18" height="18"
    viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.2" aria-hidden="true"><circle cx="12"
    cy="12" r="8"/><path d="M12 4a8 8 0 0 1 0 16z" fill="currentColor"/></svg></button>`,
  );
  toneButton = $('tone');
  toneMenu = document.createElement('div');
  toneMenu.id = 'tonemenu';
  toneMenu.className = 'hide';
  toneMenu.setAttribute('role', 'menu');
  toneMenu.setAttribute('aria-label', 'Page colour');
  for (const [t, label] of Object.entries(TONE_LABELS)) {
    const item = document.createElement('button');
    item.setAttribute('role', 'menuitemradio');
    item.dataset.tone = t;
    item.textContent = label;
    item.tabIndex = -1;
    if (t === 'auto') item.title = 'Dark while the system prefers dark';
    toneMenu.append(item);
  }
  document.querySelector('header').append(toneMenu);
  toneButton.addEventListener('click', () => setToneMenuOpen(toneMenu.classList.contains('hide')));
  toneMenu.addEventListener('click', (e) => {
    const item = e.target.closest('[role="menuitemradio"]');
    if (!item) return;
    chooseTone(item.dataset.tone);
    setToneMenuOpen(false);
    // Chosen with the pointer, the keys go back to the pages (Space would open the menu again); chosen with
    // the keyboard, the focus goes back to the button it came from.
    if (e.detail > 0) focusPages();
    else toneButton.focus();
  });
  toneMenu.addEventListener('keydown', onToneMenuKey);
  window.addEventListener('pointerdown', (e) => {
    if (!toneMenu.contains(e.target) && !toneButton.contains(e.target)) setToneMenuOpen(false);
  });
  showToneChoice();
}

function setToneMenuOpen(open) {
  toneMenu.classList.toggle('hide', !open);
  toneButton.setAttribute('aria-expanded', String(open));
  if (!open) return;
  startToneWorkers(); // up by the time a tone is chosen
  const box = toneButton.getBoundingClientRect();
  toneMenu.style.top = `${box.bottom + 6}px`;
  toneMenu.style.left = `${Math.max(8, Math.min(box.left, innerWidth - toneMenu.offsetWidth - 8))}px`;
  (toneMenu.querySelector('[aria-checked="true"]') || toneMenu.firstChild).focus();
}

// Up and Down move between the choices, Home and End go to the ends, Escape and Tab close the menu.
function onToneMenuKey(e) {
  const items = [...toneMenu.children];
  const i = items.indexOf(document.activeElement);
  let next = null;
  if (e.key === 'ArrowDown') next = items[(i + 1) % items.length];
  else if (e.key === 'ArrowUp') next = items[(i + items.length - 1) % items.length];
  else if (e.key === 'Home') next = items[0];
  else if (e.key === 'End') next = items.at(-1);
  else if (e.key === 'Escape' || e.key === 'Tab') {
    setToneMenuOpen(false);
    toneButton.focus();
  } else return;
  e.preventDefault();
  e.stopPropagation();
  if (next) next.focus();
}
