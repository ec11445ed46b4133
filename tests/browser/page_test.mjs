// The served page in Debian's Chromium, as a person uses it: the tool started with --serve, the
// page opened at ten times real time, calibration seen on the PA8 light, a drag about z that
// makes the command MOV_FB_PLUS (and the serial pane 0x01), a drag back to MOV_NEUTRAL, a pause
// that holds virtual time, and a finished run's log opened from disk with its byte count. What
// the page shows is checked against the run's own event stream, read here beside the page, and
// against the log file itself, so a page that shows anything else fails.
//
//   node page_test.mjs NAME SHOTS_DIR LOG_MAKER TOOL [ARGS...]
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const [name, shots, logMaker, ...tool] = process.argv.slice(2);
const PATIENCE = { timeout: 15000 };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// A finished run's log, written by the tool, and its byte count as the file says it.
function finishedLog() {
  const path = join(shots, `${name}-finished.csv`);
  const made = spawnSync(logMaker, ['--duration', '8', '--log', path], { stdio: 'ignore' });
  assert.equal(made.status, 0, 'the finished run');
  const rows = readFileSync(path, 'utf8').split('\n').filter((row) => row.split(',')[1] === 'tx');
  return { path, bytes: rows.length };
}

// The tool serving its page, and the address it names.
function serve() {
  const child = spawn(tool[0], [...tool.slice(1), '--serve'], { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    child.stderr.on('data', (data) => {
      said += data;
      const url = said.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (url) resolve({ child, url: url[1] });
    });
    child.on('exit', () => reject(new Error(`the tool ended: ${said}`)));
  });
}

// The run's events as the stream gives them, read beside the page: the last byte and time.
function watch(url) {
  const seen = { byte: null, time: null, closed: false };
  const done = fetch(url + 'events').then(async (response) => {
    const decoder = new TextDecoder();
    let partial = '';
    for await (const chunk of response.body) {
      partial += decoder.decode(chunk, { stream: true });
      const blocks = partial.split('\n\n');
      partial = blocks.pop();
      for (const block of blocks) {
        const event = JSON.parse(block.replace(/^data: /, ''));
        if (event.event === 'tx') seen.byte = event.byte;
        if (event.event === 'time') seen.time = event.t;
      }
      if (seen.closed) break;
    }
  });
  return { seen, done };
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Drags across the unit by `step` pixels at a time until the command shown is `command`, taking
// hold again at the middle whenever the pointer nears an edge.
async function dragUntil(page, step, command) {
  const box = await (await page.$('#device')).boundingBox();
  const y = box.y + box.height / 2;
  for (let n = 0; n < 20 && (await text(page, '#command-name')) !== command; n += 1) {
    let x = box.x + box.width / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let moves = 0; moves < 20 && (await text(page, '#command-name')) !== command; moves += 1) {
      x += step;
      await page.mouse.move(x, y);
      await sleep(20);
    }
    await page.mouse.up();
  }
  assert.equal(await text(page, '#command-name'), command);
}

const log = finishedLog();
const { child, url } = await serve();
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.select('#speed', '10');
  const stream = watch(url);

  await page.waitForFunction(() => document.querySelector('#pa8').classList.contains('on'), { ...PATIENCE, polling: 'mutation' });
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
  await sleep(700); // 7 s of the run, were it going
  assert.equal(await text(page, '#time'), held, 'virtual time stands still while paused');
  assert.equal(held, (stream.seen.time / 1e9).toFixed(3) + ' s', 'the time the stream says');
  assert.equal(await text(page, '#command-byte'), '0x' + stream.seen.byte.toString(16).padStart(2, '0'),
    'the byte the firmware sent last');
  await page.screenshot({ path: join(shots, `${name}-live.png`) });

  await (await page.$('#log-file')).uploadFile(log.path);
  await page.waitForFunction(() => document.querySelector('#source').textContent.includes('finished.csv'), PATIENCE);
  assert.equal(Number(await text(page, '#byte-count')), log.bytes, "the log's byte count");
  await page.screenshot({ path: join(shots, `${name}-log.png`) });
  assert.deepEqual(errors, []);
  stream.seen.closed = true;
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
console.log(`${name}: the page showed the run as its events and log say`);
process.exit(0);
