// What the command bridge of the real program refuses: calls from documents of other origins, a main
// frame sent elsewhere, and malformed or oversized bodies sent with fetch directly. Every refusal is a
// clear answer, and the program goes on answering afterwards.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, writeSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { openFifoWriter, sleep, startOvelo, waitFor, workDir } from './harness.mjs';

const APP_PAGE = 'ovelo://localhost/index.html';

// The page's own bridge still works: the host answers, and the page is still the one it was.
async function stillAnswers(app) {
  assert.deepEqual(await app.exec(() => [location.href, window.e2eSamePage === true]), [APP_PAGE, true]);
  assert.deepEqual(await app.exec(() => hostBridge.invoke('pending_files', {})), []);
}

describe('the bridge of the real program', () => {
  let app;
  let work;
  let fifo;
  before(async () => {
    work = await workDir({ 'a.pdf': 'a.pdf' });
    fifo = join(work.dir, 'witness.pdf');
    execFileSync('mkfifo', [fifo]);
    app = await startOvelo({ cwd: work.dir });
    await app.exec(() => {
      window.e2eSamePage = true;
    });
  });
  after(async () => {
    await app?.quit();
    await work?.remove();
  });

  // Each frame asks the host to read the FIFO: had read_pdf run, the host would be blocked opening it.
  const frames = [
    { name: 'a sandboxed frame (opaque origin)', kind: 'srcdoc', mode: 'cors' },
    { name: 'a sandboxed frame sending without reading the answer', kind: 'srcdoc', mode: 'no-cors' },
    { name: 'a data: URL frame', kind: 'data', mode: 'cors' },
    { name: 'a blob: URL frame', kind: 'blob', mode: 'cors' },
  ];
  test('documents of other origins never get a command run', { timeout: 120_000 }, async (t) => {
    for (const frame of frames) {
      await t.test(frame.name, async () => {
        const outcome = await app.exec(
          (frame, path) =>
            new Promise((resolve) => {
              const script = `fetch('ipc://localhost/read_pdf', { method: 'POST', mode: '${frame.mode}',
              body: JSON.stringify({ path: ${JSON.stringify(path)} }) })
            .then((r) => 'answered ' + r.type + ' ' + r.status, (e) => 'refused: ' + e)
            .then((m) => parent.postMessage(m, '*'));`;
              const html = `<!doctype html><script>${script}<\/script>`;
              const el = document.createElement('iframe');
              if (frame.kind === 'srcdoc') {
                el.sandbox = 'allow-scripts';
                el.srcdoc = html;
              } else if (frame.kind === 'data') {
                el.src = `data:text/html,${encodeURIComponent(html)}`;
              } else {
                el.src = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
              }
              const timer = setTimeout(() => finish('never ran'), 3000);
              function finish(m) {
                clearTimeout(timer);
                el.remove();
                resolve(m);
              }
              addEventListener('message', (e) => {
                if (e.source === el.contentWindow) finish(String(e.data));
              });
              document.body.append(el);
            }),
          frame,
          fifo,
        );
        // A sandboxed frame sees a failure, or an opaque answer when it asked for one; the other two
        // kinds are not even loaded.
        const expected = {
          srcdoc: frame.mode === 'no-cors' ? /^answered opaque 0$/ : /^refused: TypeError/,
          data: /^never ran$/,
          blob: /^never ran$/,
        }[frame.kind];
        assert.match(outcome, expected);
        // A read_pdf that ran would hold the host opening the FIFO and the answer back: the sandboxed frame's
        // answer came, so none ran for it. The other frames' scripts were given 3 s to run; a call made in
        // that time would be waiting on the FIFO by now.
        const fd = openFifoWriter(fifo);
        if (fd !== null) {
          closeSync(fd);
          assert.fail('read_pdf ran for a foreign document');
        }
      });
    }
    // The witness works: the page's own call does reach the FIFO, and gets what is written into it.
    await t.test('the page itself does reach the host', async () => {
      const reading = app.exec((p) => hostBridge.invoke('read_pdf', { path: p }).then((b) => b.byteLength), fifo);
      const fd = await waitFor(() => openFifoWriter(fifo), { what: 'the host to open the FIFO' });
      writeSync(fd, Buffer.from('%PDF-1.7\n'));
      closeSync(fd);
      assert.equal(await reading, 9);
    });
    await stillAnswers(app);
  });

  const navigations = [
    {
      name: 'location.href to https',
      go: () => {
        location.href = 'https://example.invalid/';
      },
    },
    { name: 'location.assign to a data: URL', go: () => location.assign('data:text/html,<p>elsewhere') },
    // Frames may hold these two empty documents; the main frame that commits to one is sent back to
    // the app page, which starts afresh.
    { name: 'location.replace to about:blank', go: () => location.replace('about:blank'), reloads: true },
    {
      name: 'location.href to about:srcdoc',
      go: () => {
        location.href = 'about:srcdoc';
      },
      reloads: true,
    },
    {
      name: 'a form posted to another origin',
      go: () => {
        const form = document.createElement('form');
        form.method = 'POST';
        form.action = 'https://example.invalid/upload';
        document.body.append(form);
        form.submit();
      },
    },
    {
      name: 'a refresh to file:',
      go: () =>
        document.head.insertAdjacentHTML(
          'beforeend',
          '<meta http-equiv="refresh" content="0; url=file:///etc/hostname">',
        ),
    },
  ];
  test('the main frame never leaves the app page', { timeout: 120_000 }, async (t) => {
    for (const { name, go, reloads = false } of navigations) {
      await t.test(name, async () => {
        await app.exec(go);
        if (reloads) {
          // The main frame commits to the empty document, and the host sends it back to the app page.
          await waitFor(
            () =>
              app.exec(
                (home) => location.href === home && window.e2eSamePage !== true && document.readyState === 'complete',
                APP_PAGE,
              ),
            { what: 'the app page loaded anew' },
          );
          await app.exec(() => {
            window.e2eSamePage = true;
          });
          await stillAnswers(app);
          return;
        }
        // A navigation refused leaves nothing behind that the page could wait for; one let through would
        // have replaced the page within this time.
        await sleep(1500);
        const where = await app.exec(() => [location.href, window.e2eSamePage === true]);
        if (where[0] !== APP_PAGE) {
          // Bring the page back so the cases after this one still have it.
          await app.driver.cmd('POST', '/url', { url: APP_PAGE });
          await waitFor(() => app.exec(() => document.readyState === 'complete'), { what: 'the page to load again' });
          await app.exec(() => {
            window.e2eSamePage = true;
          });
        }
        assert.deepEqual(where, [APP_PAGE, true]);
        await stillAnswers(app);
      });
    }
  });

  // The page's own origin, sending what the bridge never would; answers are checked as they arrive.
  const MB = 2 ** 20;
  const bodies = [
    {
      name: 'text that is not JSON',
      cmd: 'read_pdf',
      body: 'not json',
      status: 400,
      answer: 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path',
    },
    {
      name: 'an unfinished object',
      cmd: 'read_pdf',
      body: '{"path":"a.pdf"',
      status: 400,
      answer: 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path',
    },
    ...['[]', '5', '"a.pdf"', 'null', ''].map((body) => ({
      name: `the JSON ${JSON.stringify(body)}`,
      cmd: 'read_pdf',
      body,
      status: 400,
      answer: 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path',
    })),
    {
      name: 'no body at all (GET)',
      cmd: 'read_pdf',
      method: 'GET',
      status: 400,
      answer: 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path',
    },
    {
      name: 'a NUL byte in the body',
      cmd: 'read_pdf',
      body: '{"path":"a.pdf"}\u0000',
      status: 400,
      answer: 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path',
    },
    {
      name: 'garbage for a command without arguments',
      cmd: 'pending_files',
      body: '\u0000\u00ff not json',
      status: 200,
      answer: [],
    },
    {
      name: 'a 64 MB path',
      cmd: 'read_pdf',
      huge: { key: 'path', size: 64 * MB, tail: '.pdf' },
      status: 400,
      answer: 'File name too long (os error 36)',
    },
    {
      name: '64 MB of base64 that is wrong at its very end',
      cmd: 'save_pdf',
      huge: { key: 'data', size: 64 * MB, tail: '!===', extra: { name: 'x.pdf' } },
      status: 400,
      answer: `Invalid symbol 33, offset ${64 * MB}.`,
    },
    {
      name: 'a 64 MB body for no command',
      cmd: 'no_such_command',
      huge: { key: 'x', size: 64 * MB, tail: '' },
      status: 400,
      answer: 'Command no_such_command not found',
    },
  ];
  test('malformed and oversized bodies get clear answers', { timeout: 180_000 }, async (t) => {
    for (const c of bodies) {
      await t.test(c.name, async () => {
        const got = await app.exec(async (c) => {
          let body = c.body;
          if (c.huge) body = JSON.stringify({ ...c.huge.extra, [c.huge.key]: 'A'.repeat(c.huge.size) + c.huge.tail });
          const r = await fetch(`ipc://localhost/${c.cmd}`, { method: c.method ?? 'POST', body });
          return { status: r.status, type: r.headers.get('Content-Type'), text: await r.text() };
        }, c);
        assert.equal(got.status, c.status);
        assert.equal(got.type, 'application/json');
        assert.deepEqual(JSON.parse(got.text), c.answer);
      });
    }
    await stillAnswers(app);
  });
});
