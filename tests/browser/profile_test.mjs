// board-emu's profile as a speedscope file, opened in speedscope itself (its npm package, from its
// own files, every request off this machine refused) in Debian's Chromium: the profile loads and
// speedscope's sandwich view lists the firmware's functions, the delay first.
//   node profile_test.mjs BOARD_EMU IMAGE OUT_DIR
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, PATIENCE } from './served.mjs';

const [boardEmu, image, outDir] = process.argv.slice(2);
const profile = resolve(outDir, 'profile.json');
execFileSync(boardEmu, [image, '--duration', '6', '--profile', profile], { stdio: 'ignore' });
// As speedscope's own command line hands it a file: a script that loads it.
const loader = resolve(outDir, 'profile.js');
const base64 = readFileSync(profile).toString('base64');
writeFileSync(loader, `speedscope.loadFileFromBase64("profile.json", ${JSON.stringify(base64)})`);
const speedscope = resolve('node_modules/speedscope/dist/release/index.html');

const browser = await launch();
try {
  const page = await browser.newPage();
  const offMachine = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith('file://')) {
      request.continue();
    } else {
      offMachine.push(request.url());
      request.abort();
    }
  });
  await page.goto(`file://${speedscope}#localProfilePath=${loader}`);
  await page.waitForFunction(() => document.title.startsWith('board-emu firmware.elf'), PATIENCE);
  await page.keyboard.press('3'); // the sandwich view: a table of the functions
  await page.waitForFunction(() => document.body.innerText.includes('HAL_Delay'), PATIENCE);
  const shown = await page.evaluate(() => document.body.innerText);
  await page.screenshot({ path: resolve(outDir, 'profile.png') });
  for (const name of ['HAL_Delay', 'SysTick_Handler', 'MPU6050_Read_Gyro', 'main']) {
    if (!shown.includes(name)) throw new Error(`speedscope does not show ${name}:\n${shown}`);
  }
  // The delay holds most of the time: listed first.
  const delay = shown.indexOf('HAL_Delay');
  if (shown.indexOf('MPU6050_Read_Gyro') < delay) throw new Error(`HAL_Delay is not first:\n${shown}`);
  if (offMachine.length > 0) throw new Error(`requests off this machine: ${offMachine.join(' ')}`);
  console.log('speedscope shows the profile');
} finally {
  await browser.close();
}
