// The served page in Debian's Chromium or Firefox, as a person uses it: the tool started with
// --serve, the page opened, calibration seen on the PA8 light (on at real time, then ten times as
// fast), a drag about z that makes the command MOV_FB_PLUS (and the serial pane 0x01), a drag
// back to MOV_NEUTRAL, a pause that holds virtual time, then a finished run of the same tool
// opened from disk, its log and its waveform, each with the run's byte count and bytes (the unit
// on the left said to be the live run's meanwhile, until the live run is shown again), and two
// waveforms the page must not take as they stand: one with a framing error, which it shows, and a
// cut one, which it says it cannot read. What the page shows is checked against the run's own event stream, read here beside the
// page, and against the finished run's log, so a page that shows anything else fails.
//
//   node page_test.mjs NAME SHOTS_DIR TOOL [ARGS...]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { launch, logRows, PATIENCE, serve, shownBytes, sleep, streamedEvents, text } from './served.mjs';

const [name, shots, ...tool] = process.argv.slice(2);

// A finished run of the tool, its log and its waveform, and its bytes as the log says them.
function finishedRun() {
  const log = join(shots, `${name}-finished.csv`);
  const vcd = join(shots, `${name}-finished.vcd`);
  const made = spawnSync(tool[0], [...tool.slice(1), '--duration', '16', '--log', log, '--vcd', vcd], { stdio: 'ignore' });
  assert.equal(made.status, 0, 'the finished run');
  const bytes = logRows(log).filter((row) => row.signal === 'tx').map(({ t, value }) => ({ t, byte: Number(value) }));
  return { log, vcd, bytes };
}

// A waveform of one frame on the radio line, 0x01 with its stop bit low (100 ns a tick, 1042
// ticks a bit).
function badStopBit(path) {
  const bit = 1042;
  const frame = [0, 1, 0, 0, 0, 0, 0, 0, 0, 0].map((level, n) => `#${1000 + n * bit}\n${level}!`);
  writeFileSync(path, ['$timescale 100ns $end', '$var wire 1 ! USART2_TX $end', '$enddefinitions $end',
    '#0', '1!', ...frame, `#${1000 + 12 * bit}`, '1!', ''].join('\n'));
  return path;
}

// The start of `vcd`, cut within its header.
function cutHeader(vcd, path) {
  writeFileSync(path, readFileSync(vcd, 'utf8').slice(0, 300));
  return path;
}

// The run's events as the stream gives them, read beside the page: the last byte and time.
function watch(url) {
  const seen = { byte: null, time: null, closed: false };
  const done = (async () => {
    for await (const event of streamedEvents(url)) {
      if (event.event === 'tx') seen.byte = event.byte;
      if (event.event === 'time') seen.time = event.t;
      if (seen.closed) break;
    }
  })();
  return { seen, done };
}

// Opens `path` in the page's file input and waits until the page names it (or says why not).
async function open(page, path) {
  const named = basename(path);
  await (await page.$('#run-file')).uploadFile(path);
  await page.waitForFunction((file) => document.querySelector('#source').textContent.includes(file) ||
    document.querySelector('#message').textContent.startsWith(file + ':'), PATIENCE, named);
}

// The page shows `run` from `path`: its byte count, and its bytes at their times to the
// microsecond the pane shows.
async function expectRunShown(page, run, path) {
  await open(page, path);
  assert.match(await text(page, '#source'), new RegExp(basename(path)));
  assert.equal(Number(await text(page, '#byte-count')), run.bytes.length, `the byte count of ${path}`);
  const shown = await shownBytes(page);
  assert.deepEqual(shown.map((b) => b.byte), run.bytes.map((b) => b.byte), `the bytes of ${path}`);
  shown.forEach((b, n) => assert.ok(Math.abs(b.t - run.bytes[n].t) <= 600, `the time of byte ${n} of ${path}`));
}

// The commands a turn about z passes through, in order.
const ABOUT_Z = ['MOV_FB_MINUS', 'MOV_NEUTRAL', 'MOV_FB_PLUS'];

// Drags across the unit by `step` pixels at a time until the command shown is `command`, taking
// hold again at the middle whenever the pointer nears an edge. A busy machine shows the command
// late, so a drag may go past it: the next one then goes the other way.
async function dragUntil(page, step, command) {
  const box = await (await page.$('#device')).boundingBox();
  const y = box.y + box.height / 2;
  for (let n = 0; n < 20 && (await text(page, '#command-name')) !== command; n += 1) {
    const shown = ABOUT_Z.indexOf(await text(page, '#command-name'));
    const way = shown >= 0 && Math.sign(shown - ABOUT_Z.indexOf(command)) === Math.sign(step) ? -step : step;
    let x = box.x + box.width / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let moves = 0; moves < 20 && (await text(page, '#command-name')) !== command; moves += 1) {
      x += way;
      await page.mouse.move(x, y);
      await sleep(20);
    }
    await page.mouse.up();
    await sleep(200); // what the run does with the drag reaches the page
  }
  assert.equal(await text(page, '#command-name'), command);
}

const run = finishedRun();
const { child, url } = await serve([...tool, '--serve']);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  const stream = watch(url);
  const image = tool[1] ? ` · ${basename(tool[1])}` : '';
  await page.waitForFunction((by) => document.querySelector('#served-by').textContent === by, PATIENCE,
    `${basename(tool[0])}${image} · the page's motion`);

  // The light is on for the first five seconds of the run: seen at real time, however slowly the
  // browser answers, and then the rest of calibration at ten times.
  await page.waitForFunction(() => document.querySelector('#pa8').classList.contains('on'), { ...PATIENCE, polling: 'mutation' });
  await page.select('#speed', '10');
  await page.waitForFunction(() => !document.querySelector('#pa8').classList.contains('on'), { ...PATIENCE, polling: 'mutation' });
  await page.waitForFunction(() => document.querySelector('#command-name').textContent === 'MOV_NEUTRAL', PATIENCE);

  await dragUntil(page, 6, 'MOV_FB_PLUS');
  assert.equal(await text(page, '#command-byte'), '0x01');
  await page.waitForFunction(() => document.querySelector('#serial-bytes').textContent.includes('0x01  MOV_FB_PLUS'), PATIENCE);
  // Back at real time and slowly, so that the turn stops within the neutral band.
  await page.select('#speed', '1');
  await dragUntil(page, -3, 'MOV_NEUTRAL');

  await page.click('[data-action="pause"]');
  await page.waitForFunction(() => document.querySelector('#state').textContent === 'paused', PATIENCE);
  await sleep(300); // the page's view of the stream settles
  const held = await text(page, '#time');
  await sleep(700); // 0.7 s of the run, were it going
  assert.equal(await text(page, '#time'), held, 'virtual time stands still while paused');
  assert.equal(held, (stream.seen.time / 1e9).toFixed(3) + ' s', 'the time the stream says');
  assert.equal(await text(page, '#command-byte'), '0x' + stream.seen.byte.toString(16).padStart(2, '0'),
    'the byte the firmware sent last');
  await page.screenshot({ path: join(shots, `${name}-live.png`) });

  await expectRunShown(page, run, run.log);
  assert.equal(await text(page, '#unit-note'),
    `the live run goes on here; the plots and the serial monitor show ${basename(run.log)}`);
  await page.screenshot({ path: join(shots, `${name}-log.png`) });
  await expectRunShown(page, run, run.vcd);
  assert.match(await text(page, '#source'), /^waveform /);
  await page.screenshot({ path: join(shots, `${name}-waveform.png`) });

  await open(page, badStopBit(join(shots, `${name}-bad-stop.vcd`)));
  assert.equal(await text(page, '#byte-count'), '0');
  assert.equal(await text(page, '#framing-errors'), 'framing errors: 1');
  assert.match(await text(page, '#serial-bytes'), /0x01 {2}framing error: the stop bit is low$/);
  const cut = cutHeader(run.vcd, join(shots, `${name}-cut.vcd`));
  await open(page, cut);
  assert.equal(await text(page, '#message'),
    `${basename(cut)}: not a whole waveform (VCD): its header does not end ($enddefinitions)`);
  // A byte that is no command, named and flagged as the tools' summary does.
  const foreign = join(shots, `${name}-foreign-byte.csv`);
  writeFileSync(foreign, 'time_ns,signal,value\n1000000,tx,165\n');
  await open(page, foreign);
  assert.match(await text(page, '#serial-bytes'), /0xa5 {2}unknown {2}not a command$/);
  assert.match(await text(page, '#serial-runs'), /0xa5 {2}unknown {7}1 {2}not a command$/);
  await page.click('#source');
  assert.equal(await text(page, '#source'), 'live run');
  assert.equal(await page.$eval('#unit-note', (note) => note.hidden), true, 'the unit is the live run\'s again');
  assert.deepEqual(errors, []);
  stream.seen.closed = true;
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
console.log(`${name}: the page showed the run as its events and log say`);
process.exit(0);
