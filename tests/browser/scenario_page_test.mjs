// A scenario's run served whole (--serve --realtime 0) in Debian's Chromium or Firefox: the tool
// runs a short scenario with a turn about z as fast as it goes, and a page opened at once at
// 1280x720 and one opened after the run's end on a phone's narrow window (nothing reaching past
// it) each show what serves them (the tool, its image, the scenario) and the finished run: its
// byte count, the last command (MOV_FB_PLUS,
// which the turn leaves in force), the last byte in the serial pane, the run's end, and no
// controls to steer it with. The event stream, read beside the pages, holds the log's PA8 edges
// and bytes at their times, then the end; the tool ends on SIGTERM with 143.
//
//   node scenario_page_test.mjs NAME SHOTS_DIR TOOL [ARGS...]
import assert from 'node:assert/strict';
import { existsSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { launch, logRows, PATIENCE, serve, shownBytes, sleep, streamedEvents, text } from './served.mjs';

const [name, shots, ...tool] = process.argv.slice(2);
const scenario = join(shots, `${name}-turn.csv`);
writeFileSync(scenario, 't_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6.000,0,0,0\n6.001,0,0,60\n7.000,0,0,60\n7.001,0,0,0\n');
const log = join(shots, `${name}-served.csv`);
rmSync(log, { force: true });

// The run's events from the stream up to its end, as the stream gives them to a new reader.
async function eventsToTheEnd(url) {
  const stop = new AbortController();
  const events = [];
  for await (const event of streamedEvents(url, stop.signal)) {
    events.push(event);
    if (event.event === 'end') break;
  }
  stop.abort();
  return events;
}

// The log, once the tool has put it in place after the run.
async function finishedLog() {
  for (let n = 0; n < 100 && !existsSync(log); n += 1) await sleep(50);
  return logRows(log);
}

// `page` shows the whole finished run that `rows` log.
async function expectFinishedRun(page, rows) {
  await page.waitForFunction(() => document.querySelector('#state').textContent.startsWith('ended at'), PATIENCE);
  const bytes = rows.filter((row) => row.signal === 'tx');
  const last = Number(bytes.at(-1).value);
  // The counts are drawn a fifth of a second apart.
  await page.waitForFunction((count) => document.querySelector('#serial-stats').textContent.startsWith(`${count} bytes`), PATIENCE, bytes.length);
  await sleep(250);
  assert.equal(Number(await text(page, '#byte-count')), bytes.length, 'the byte count');
  assert.equal(await text(page, '#command-name'), 'MOV_FB_PLUS');
  assert.equal(await text(page, '#command-byte'), '0x' + last.toString(16).padStart(2, '0'));
  assert.equal((await shownBytes(page)).at(-1).byte, last, 'the last byte of the serial pane');
  assert.equal(await page.$eval('#speed', (select) => select.disabled), true, 'no pace to set');
  const image = tool[1] ? ` · ${basename(tool[1])}` : '';
  assert.equal(await text(page, '#served-by'), `${basename(tool[0])}${image} · ${basename(scenario)}`);
  assert.equal(await page.$eval('[data-action="restart"]', (button) => button.disabled), true, 'no restart');
}

const { child, url } = await serve([...tool, scenario, '--realtime', '0', '--serve', '--log', log]);
const ended = new Promise((done) => child.on('exit', (status, signal) => done(status ?? signal)));
const browser = await launch();
try {
  const errors = [];
  const early = await browser.newPage();
  early.on('pageerror', (error) => errors.push(error.message));
  await early.setViewport({ width: 1280, height: 720 });
  await early.goto(url);
  const rows = await finishedLog();
  await expectFinishedRun(early, rows);
  await early.screenshot({ path: join(shots, `${name}-scenario.png`) });

  // The later page on a phone's narrow window: the same run, nothing wider than the window.
  const later = await browser.newPage();
  later.on('pageerror', (error) => errors.push(error.message));
  await later.setViewport({ width: 390, height: 844 });
  await later.goto(url);
  await expectFinishedRun(later, rows);
  const overflowing = await later.evaluate(() => [...document.querySelectorAll('body *')]
    .filter((element) => element.getBoundingClientRect().right > window.innerWidth + 1)
    .map((element) => element.id || element.className || element.tagName));
  assert.deepEqual(overflowing, [], 'what reaches past a narrow window');
  await later.screenshot({ path: join(shots, `${name}-scenario-narrow.png`), fullPage: true });

  const events = await eventsToTheEnd(url);
  const logged = rows.filter((row) => row.signal === 'tx' || row.signal === 'pa8');
  const streamed = events.filter((event) => event.event === 'tx' || event.event === 'pa8')
    .map((event) => ({ t: event.t, signal: event.event, value: String(event.event === 'tx' ? event.byte : event.level) }));
  assert.deepEqual(streamed, logged, "the stream holds the log's events");
  const run = events.filter((event) => event.event !== 'time');
  assert.equal(run[0].event, 'run');
  assert.equal(run.at(-1).event, 'end');
  assert.equal(run.at(-1).t, 12_001_000_000, "the end 5 s after the scenario's last row");
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
assert.equal(await ended, 143, 'the tool ends on SIGTERM');
console.log(`${name}: the pages showed the scenario's run whole, as its log says`);
process.exit(0);
