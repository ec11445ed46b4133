// What the browser tests share: the tool serving its page, Debian's Chromium (or its Firefox ESR
// when BROWSER=firefox) driven by puppeteer-core, and what the page shows, read as text. A test
// asked to run in a Firefox that is not installed skips (exit status 77) as it imports this,
// before it starts anything.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const FIREFOX = '/usr/lib/firefox-esr/firefox-esr';
const SKIPPED = 77;
const inFirefox = process.env.BROWSER === 'firefox';
if (inFirefox && !existsSync(FIREFOX)) {
  console.log(`skipped: no Firefox ESR at ${FIREFOX} (apt-get install firefox-esr)`);
  process.exit(SKIPPED);
}

export const PATIENCE = { timeout: 15000 };
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The tool started with `command` (the program and its arguments, --serve among them), and the
// address it names.
export function serve(command) {
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'ignore', 'pipe'] });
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

// Debian's Chromium, or its Firefox ESR (through WebDriver BiDi).
export function launch() {
  if (inFirefox) return puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true });
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
}

export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// The bytes of the serial pane, with their times in nanoseconds.
export async function shownBytes(page) {
  return (await text(page, '#serial-bytes')).split('\n').map((line) => line.match(/^\s*([\d.]+) s {2}0x([0-9a-f]{2})/))
    .map((found) => ({ t: Number(found[1]) * 1e9, byte: parseInt(found[2], 16) }));
}

// The rows of an event log, { t, signal, value } with the time in nanoseconds.
export function logRows(path) {
  return readFileSync(path, 'utf8').split('\n').slice(1).filter((row) => row !== '').map((row) => {
    const [t, signal, value] = row.split(',');
    return { t: Number(t), signal, value };
  });
}

// The events of the run's stream at `url`, one by one as they come, until the stream ends or
// `signal` aborts it.
export async function* streamedEvents(url, signal) {
  const response = await fetch(url + 'events', { signal });
  const decoder = new TextDecoder();
  let partial = '';
  for await (const chunk of response.body) {
    partial += decoder.decode(chunk, { stream: true });
    const blocks = partial.split('\n\n');
    partial = blocks.pop();
    for (const block of blocks) yield JSON.parse(block.replace(/^data: /, ''));
  }
}
