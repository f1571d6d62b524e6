// The host around the page: the desktop host's bridge (hostBridge), the Android bridge (OveloAndroid), an
// embedding preview host's downloads service, and opening an address outside. Each is null in a plain browser,
// where the page falls back on the browser's own ways.
import { promised } from './turns.js';

export let dl = null; // an embedding preview host's downloads service, when it offers one

// A request for a new window: the window's shell hands it to the default handler, a browser opens a tab.
export function openOutside(url) {
  window.open(url, '_blank', 'noopener');
}

// An embedding preview host may offer a downloads service.
if (window.velkin && typeof velkin.use === 'function') {
  promised(() => velkin.use('downloads')).then(
    (service) => {
      dl = service;
    },
    () => {},
  );
}
export const AB = window.OveloAndroid || null;
export const HB = window.hostBridge || null;
