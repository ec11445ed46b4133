// A finished run's coverage and profile on the served page, in Debian's Chromium: board-emu runs a
// scenario that turns only about z with --coverage and --profile, the page opens the tracefile,
// the main source and the profile from disk, and shows what the files say: the MOV_LR_PLUS line
// never ran and the MOV_FB_PLUS line ran as often as the tracefile counts, the other files are
// named without their source, and the flame graph gives HAL_Delay the share of the cycles its
// stacks hold (and the speedscope file the same), zooms into it on a click and names a file it
// cannot read.
//   node analysis_page_test.mjs BOARD_EMU IMAGE MAIN_SOURCE OUT_DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, PATIENCE, serve } from './served.mjs';

const [boardEmu, image, mainSource, outDir] = process.argv.slice(2);
const projectRoot = resolve(mainSource, '../../..');
const scenario = resolve(outDir, 'z_only.csv');
writeFileSync(scenario, 't_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6,0,0,0\n6.5,0,0,120\n8,0,0,120\n8.5,0,0,0\n');
const coverage = resolve(outDir, 'z_only.info');
const folded = resolve(outDir, 'z_only.folded');
const speedscope = resolve(outDir, 'z_only.json');
execFileSync(boardEmu, [image, scenario, '--duration', '10', '--coverage', coverage, '--profile', folded], { stdio: 'ignore' });
execFileSync(boardEmu, [image, scenario, '--duration', '10', '--profile', speedscope], { stdio: 'ignore' });
const notProfile = resolve(outDir, 'not_a_profile.json');
writeFileSync(notProfile, '{"a": 1}');

// What the files hold, read here apart from the page: main.cpp's line counts, HAL_Delay's share.
const source = readFileSync(mainSource, 'utf8').split('\n');
const lineOf = (code) => source.findIndex((line) => line.includes(code)) + 1;
const record = readFileSync(coverage, 'utf8').split('end_of_record').find((r) => r.includes('/main.cpp\n'));
const counts = new Map([...record.matchAll(/^DA:(\d+),(\d+)/gm)].map(([, line, runs]) => [Number(line), Number(runs)]));
let total = 0;
let delay = 0;
for (const line of readFileSync(folded, 'utf8').trim().split('\n')) {
  const cycles = Number(line.slice(line.lastIndexOf(' ') + 1));
  total += cycles;
  if (line.split(' ')[0].split(';').includes('HAL_Delay')) delay += cycles;
}

const { child, url } = await serve([boardEmu, image, '--serve']);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.goto(url);
  const input = await page.$('#analysis-files');
  await input.uploadFile(coverage, mainSource, folded);
  await page.waitForSelector('#coverage details[data-file="main.cpp"] .source', PATIENCE);

  const line = (n) => page.$eval(`#coverage details[data-file="main.cpp"] [data-line="${n}"]`,
    (row) => ({ kind: row.classList[1], runs: row.querySelector('.runs').textContent }));
  const lrPlus = lineOf('code = MOV_LR_PLUS;');
  const fbPlus = lineOf('code = MOV_FB_PLUS;');
  assert.equal(counts.get(lrPlus), 0);
  assert.deepEqual(await line(lrPlus), { kind: 'missed', runs: '0' });
  assert.ok(counts.get(fbPlus) > 0);
  assert.deepEqual(await line(fbPlus), { kind: 'hit', runs: String(counts.get(fbPlus)) });
  const ran = [...counts.values()].filter((runs) => runs > 0).length;
  assert.equal(await page.$eval('#coverage details[data-file="main.cpp"] summary', (s) => s.textContent),
    `main.cpp: ${ran} of ${counts.size} lines ran`);
  assert.match(await page.$eval('#coverage details[data-file="stm32l4xx_it.cpp"] summary', (s) => s.textContent),
    /\(source not opened\)$/);
  // two files of the run are called hal_uart.cpp: a picked file of that name colours neither
  assert.deepEqual(await page.$$eval('#coverage details[data-file="hal_uart.cpp"] .note', (ns) => ns.map((n) => n.textContent)),
    [' (/work/main/hal/common/hal_uart.cpp: another file of the run has its name)',
      ' (/work/main/hal/target/src/hal_uart.cpp: another file of the run has its name)'].map((t) => t.replace('/work/main', projectRoot)));

  const share = () => page.$eval('#flame-graph .flame-frame[data-frame="HAL_Delay"]', (f) => Number(f.dataset.share));
  assert.ok(delay / total > 0.9, 'the run spends most of its cycles in the delay');
  assert.ok(Math.abs((await share()) - delay / total) < 1e-9, 'HAL_Delay\'s share of the flame graph');
  await page.screenshot({ path: resolve(outDir, 'analysis.png'), fullPage: true });
  await page.click('#flame-graph .flame-frame[data-frame="HAL_Delay"]');
  assert.deepEqual(await page.$$eval('#flame-graph .flame-frame.above', (fs) => fs.map((f) => f.dataset.frame)),
    ['all', 'Reset_Handler', 'main']);
  assert.equal(await page.$eval('#flame-graph .flame-frame[data-frame="HAL_Delay"]', (f) => f.style.width), '100%');

  await input.uploadFile(speedscope);
  await page.waitForFunction(() => !document.querySelector('#flame-graph .flame-frame.above'), PATIENCE);
  assert.ok(Math.abs((await share()) - delay / total) < 1e-9, 'the speedscope file gives the same share');

  await input.uploadFile(notProfile);
  await page.waitForFunction(() => document.querySelector('#analysis-message').textContent !== '', PATIENCE);
  assert.match(await page.$eval('#analysis-message', (m) => m.textContent), /^not_a_profile\.json: /);
} finally {
  await browser.close();
  child.kill();
}
