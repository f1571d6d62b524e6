// Proportional set sizes read from /proc: a process tree's, and one process's by kind of mapping.
import { readFile } from 'node:fs/promises';
import { processIds } from '../tests/e2e/harness.mjs';

// A process's PSS and its private memory (what no other process shares), in kB.
const sizesOf = async (pid) => {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  const field = (name) => Number((rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB$`, 'm')) || [])[1] ?? 0);
  return { kb: field('Pss'), own: field('Private_Clean') + field('Private_Dirty') };
};

// The root process and all its descendants: {total, parts: [{pid, name, kb, own}]}, in kB.
export async function pssOfTree(root) {
  const parent = new Map();
  const name = new Map();
  for (const pid of await processIds()) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    if (!status) continue;
    parent.set(pid, Number((status.match(/^PPid:\s+(\d+)$/m) || [])[1]));
    name.set(pid, (status.match(/^Name:\s+(.*)$/m) || [])[1]);
  }
  const inTree = (pid) => {
    for (let p = pid; p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  const parts = [];
  for (const pid of parent.keys()) {
    if (inTree(pid)) parts.push({ pid, name: name.get(pid), ...(await sizesOf(pid)) });
  }
  return { total: parts.reduce((s, p) => s + p.kb, 0), parts: parts.filter((p) => p.kb > 0) };
}

// Names a mapping's kind: the heap, anonymous memory, shared memory, or files (libraries and data).
function kindOf(path) {
  if (!path) return 'anonymous';
  if (path.startsWith('[')) return path;
  if (path.startsWith('/memfd:')) return `memfd ${path.slice(7).replace(/ \(deleted\)$/, '')}`;
  if (path.startsWith('/dev/shm') || path.startsWith('/dev/dri')) return path.split('/').slice(0, 3).join('/');
  return 'files';
}

// One process's PSS by kind of mapping, in kB.
export async function pssByKind(pid) {
  const smaps = await readFile(`/proc/${pid}/smaps`, 'utf8').catch(() => '');
  const kinds = {};
  let kind = 'anonymous';
  for (const line of smaps.split('\n')) {
    const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/);
    if (head) kind = kindOf(head[1]);
    const pss = line.match(/^Pss:\s+(\d+) kB$/);
    if (pss) kinds[kind] = (kinds[kind] ?? 0) + Number(pss[1]);
  }
  return kinds;
}
