// A page of another origin that frames the served page and its event stream, as an attacker's
// page would (a frame's navigation carries no Origin): the browser must refuse to show the framed
// page (X-Frame-Options and the page's policy), the server must refuse the framed streams
// (Sec-Fetch-Site: cross-site) before they count as watchers, and the user's own page must still
// get its stream afterwards.
//
//   node foreign_page_test.mjs NAME SHOTS_DIR TOOL [ARGS...]
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { launch, PATIENCE, serve, sleep, streamedEvents } from './served.mjs';

const [name, shots, ...tool] = process.argv.slice(2);
const { child, url } = await serve([...tool, '--serve', '0']);

// The foreign page, on another port of the loopback host: another origin.
const frames = ['', 'events', 'events', 'events', 'events'].map((path) => `<iframe src="${url}${path}"></iframe>`);
const foreign = createServer((request, response) => {
  response.writeHead(200, { 'Content-Type': 'text/html' });
  response.end(`<!doctype html><title>foreign</title>${frames.join('')}`);
});
await new Promise((done) => foreign.listen(0, '127.0.0.1', done));
const foreignUrl = `http://127.0.0.1:${foreign.address().port}/`;

const browser = await launch();
try {
  const page = await browser.newPage();
  const answers = [];
  page.on('response', (response) => {
    if (response.url().startsWith(url)) answers.push(response);
  });
  await page.goto(foreignUrl, PATIENCE);
  await sleep(1000);
  await page.screenshot({ path: join(shots, `${name}-foreign.png`) });

  const pageAnswer = answers.find((a) => a.url() === url);
  assert.ok(pageAnswer, 'the framed page was asked for');
  assert.equal(pageAnswer.headers()['x-frame-options'], 'DENY');
  assert.match(pageAnswer.headers()['content-security-policy'], /frame-ancestors 'none'/);
  const framedPage = page.frames().find((f) => f !== page.mainFrame() && !f.url().endsWith('/events'));
  assert.ok(framedPage && !framedPage.url().startsWith(url), `the framed page was shown: ${framedPage?.url()}`);
  const streams = answers.filter((a) => a.url() === `${url}events`);
  assert.equal(streams.length, 4, 'the four framed streams were asked for');
  for (const stream of streams) assert.equal(stream.status(), 403, 'a framed stream was served');

  // The user's own page still gets its stream.
  const stop = new AbortController();
  const first = await streamedEvents(url, stop.signal).next();
  assert.ok(!first.done && first.value.event, 'the own page got no stream');
  stop.abort();
} finally {
  await browser.close();
  foreign.close();
  child.kill('SIGINT');
}
console.log(`${name}: a foreign page could neither frame the page nor take its streams`);
process.exit(0);
