// Page colours: the tone chosen (kept in the page's storage), the tone pages are drawn in, and turning a
// drawn canvas to it, in workers beside the page's thread where there are any.
import { TONES, TONE_COLOURS, imageAreas, oklab, packedSrgb, turnPixels } from './colour-pixels.js';

// Pages show as drawn (Paper) or turned: Dark, light ink on dark grey, and Sepia, brown ink on warm paper.
// A turned page keeps its pictures: where the page paints an image the pixels stay as drawn, and everything
// else (text, line art, vector fills, the paper) has its lightness mapped in OKLab, a perceptual space, with
// its hue kept, so a red heading stays red and a photograph is never a negative. The pictures' places come
// from the page's operator list (the image operators and the transform in force), which the library
// builds again in a few milliseconds; the mapping runs in workers beside the page's thread. Auto is Dark
// while the system prefers dark and Paper otherwise. The choice is kept in the page's own storage where
// there is one; without it the page starts on Paper and the choice holds until the page closes.
const TONE_KEY = 'ovelo.pageColour';
export const TONE_LABELS = { paper: 'Paper', dark: 'Dark', sepia: 'Sepia', auto: 'Auto' };
// A page is split in as many strips as there are workers, turned side by side.
const TONE_WORKERS = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
export const systemDark = matchMedia('(prefers-color-scheme: dark)');
// Read from storage by readToneChoice once the page has asked the host for its files: the first read of
// storage waits for the web engine's storage process, and the host's answer need not wait behind it.
export let toneChoice = 'paper';
export function readToneChoice() {
  toneChoice = storedTone();
}

function storedTone() {
  try {
    const t = localStorage.getItem(TONE_KEY);
    return Object.hasOwn(TONE_LABELS, t) ? t : 'paper';
  } catch {
    return 'paper'; // no storage here (a private window, a page without an origin)
  }
}

function storeTone(t) {
  try {
    localStorage.setItem(TONE_KEY, t);
  } catch {
    // storage full or refused: the choice holds until the page closes
  }
}

// The tone pages are drawn in now: 'paper', 'dark' or 'sepia'.
export const pageTone = () => (toneChoice === 'auto' ? (systemDark.matches ? 'dark' : 'paper') : toneChoice);

// Workers that turn pixels beside the page's thread, made when the page starts turned, when the menu opens
// and at the latest with the first turned page. A worker takes work once it has said it is up, so one that
// cannot start holds no page; until one is up, and where there are none, the page's thread turns pages.
const TONE_WORKER_SCRIPT = `${oklab}\n${packedSrgb}\n${turnPixels}
  postMessage('up');
  onmessage = ({ data: { id, px, width, top, areas, tone } }) => {
    turnPixels(px, width, top, areas, tone);
    postMessage({ id, px }, [px.buffer]);
  };`;
const toneWorkers = []; // { worker, replies: id -> {resolve, reject} }, once each is up
let toneWorkersTried = false;
let toneJobs = 0;

export function startToneWorkers() {
  if (toneWorkersTried) return;
  toneWorkersTried = true;
  if (typeof Worker !== 'function') return;
  const url = URL.createObjectURL(new Blob([TONE_WORKER_SCRIPT], { type: 'text/javascript' }));
  try {
    for (let i = 0; i < TONE_WORKERS; i++) {
      const helper = { worker: new Worker(url), replies: new Map() };
      helper.worker.onmessage = ({ data }) => {
        if (data === 'up') {
          toneWorkers.push(helper);
          return;
        }
        helper.replies.get(data.id).resolve(data.px);
        helper.replies.delete(data.id);
      };
      // A worker that fails leaves the pool; the pages it held show as drawn.
      helper.worker.onerror = () => {
        const at = toneWorkers.indexOf(helper);
        if (at >= 0) toneWorkers.splice(at, 1);
        for (const { reject } of helper.replies.values()) reject(new Error('page colour worker failed'));
        helper.worker.terminate();
      };
    }
  } catch {
    // workers refused: the page's thread turns pages
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), 5000); // long enough for every worker to have loaded it
  }
}

// Resolves with px turned; px's buffer goes to the least busy worker and comes back as a new array.
function turned(px, width, top, areas, tone) {
  const helper = toneWorkers.reduce((a, b) => (b.replies.size < a.replies.size ? b : a), toneWorkers[0]);
  if (!helper) {
    turnPixels(px, width, top, areas, tone);
    return Promise.resolve(px);
  }
  return new Promise((resolve, reject) => {
    const id = ++toneJobs;
    helper.replies.set(id, { resolve, reject });
    helper.worker.postMessage({ id, px, width, top, areas, tone }, [px.buffer]);
  });
}

// The operator list that tells where page paints its pictures, asked for when a turned tone is in force (null
// in Paper). Asked for as the page's drawing starts, the library builds it while the page's thread draws.
export function pictureOperators(page) {
  if (!TONES[pageTone()]) return null;
  const list = page.getOperatorList();
  list.catch(() => {}); // a drawing that fails or is dropped never asks for it; toneCanvas sees its failure
  return list;
}

// Turns a canvas just drawn with viewport to the tone in force, the pictures' places from operators (what
// pictureOperators gave as its drawing started); Paper leaves it. A page that cannot be turned shows as drawn.
export async function toneCanvas(canvas, operators, viewport) {
  const tone = TONES[pageTone()];
  if (!tone || !operators) return;
  startToneWorkers();
  const { width, height } = canvas;
  const rows = Math.ceil(height / Math.max(1, toneWorkers.length));
  try {
    const areas = imageAreas(await operators, viewport, width, height);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const strips = [];
    for (let top = 0; top < height; top += rows) {
      const { data } = ctx.getImageData(0, top, width, Math.min(rows, height - top));
      strips.push(turned(data, width, top, areas, tone).then((px) => [px, top]));
    }
    for (const [px, top] of await Promise.all(strips)) ctx.putImageData(new ImageData(px, width), 0, top);
  } catch {
    // shown as drawn
  }
}

// The body carries the tone for the slots' colour before their drawings come.
export function showTone() {
  const tone = pageTone();
  const body = document.body;
  if (tone === 'paper') {
    delete body.dataset.tone;
    body.style.removeProperty('--tone-paper');
  } else {
    body.dataset.tone = tone;
    body.style.setProperty('--tone-paper', `rgb(${TONE_COLOURS[tone].paper.join(' ')})`);
  }
}

// The choice t is in force from now on, and kept.
export function setToneChoice(t) {
  toneChoice = t;
  storeTone(t);
}
