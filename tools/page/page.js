// The page that steers a served run: it shows what the run's events say (the command is the byte
// the firmware sent, the band the band it learnt), and sends the motion and the controls asked
// for. A run that follows its scenario is only watched: the controls are off and the plots show
// the whole run. A finished run's event log or waveform, picked from the person's disk, shows in
// the same plots and the serial monitor.
import { commandName, hex } from './commands.js';
import { Attitude, drawDevice, steerByHand } from './device.js';
import { Plots } from './plots.js';
import { readAnalysisFiles } from './analysis_files.js';
import { showCoverage } from './coverage_view.js';
import { showFlameGraph } from './flame_graph.js';
import { readRunFile } from './run_files.js';
import { RunData } from './run_data.js';
import { SerialMonitor } from './serial.js';

const $ = (id) => document.getElementById(id);
const SEND_EVERY_MS = 50; // at most 20 motion messages a second

const live = new RunData();
const attitude = new Attitude();
const serial = new SerialMonitor($('serial-runs'), $('serial-bytes'), $('serial-stats'));
const plots = new Plots({ rates: $('plot-rates'), mov: $('plot-mov'), bytes: $('plot-bytes'), pa8: $('plot-pa8') });
let paused = false;
let steered = true; // false while the run follows its scenario and the page only watches it
let ended = false; // the run under way has ended
let shownFile = null; // the serial monitor of a file being shown, or null for the live run

function post(path, fields) {
  return fetch(path, { method: 'POST', body: new URLSearchParams(fields) }).then(async (response) => {
    $('message').textContent = response.ok ? '' : await response.text();
  });
}

// The motion asked for, sent whole; no more often than SEND_EVERY_MS, the last one always.
const motion = { x: 0, y: 0, z: 0 };
let sendTimer = null;
let sendAgain = false;
function sendMotion() {
  if (sendTimer) {
    sendAgain = true;
    return;
  }
  post('/motion', { ...motion, noise: $('noise').value || '0', bias: $('bias').value || '0' });
  sendTimer = setTimeout(() => {
    sendTimer = null;
    if (sendAgain) {
      sendAgain = false;
      sendMotion();
    }
  }, SEND_EVERY_MS);
}
function ask(rates) {
  if (!steered) return;
  Object.assign(motion, rates);
  for (const axis of ['x', 'y', 'z']) $('out-' + axis).textContent = motion[axis];
  sendMotion();
}

function showCommand(byte) {
  $('command-name').textContent = commandName(byte);
  $('command-byte').textContent = hex(byte);
}

const runName = () => (steered ? 'live run' : "the scenario's run");

function allowSteering(allowed) {
  steered = allowed;
  for (const control of document.querySelectorAll('[data-action], #speed, #motion')) control.disabled = !allowed;
  $('device').classList.toggle('watched', !allowed);
  if (!shownFile) $('source').textContent = runName();
}

// The state the server tells every tenth of a second: the time reached, paused or not, the speed,
// and whether the page steers the run.
function showState(event) {
  paused = event.paused;
  if (event.steered !== steered) allowSteering(event.steered);
  $('time').textContent = (event.t / 1e9).toFixed(3) + ' s';
  $('speed').value = event.speed;
  if (ended) return;
  if (!steered) $('state').textContent = "the scenario's run, as fast as it goes";
  else $('state').textContent = event.paused ? 'paused' : `running at ${event.speed}×`;
}

// What serves the page: the tool, the image it runs, where the motion comes from.
function showServedBy({ tool, image, motion: source }) {
  $('served-by').textContent = [tool, image, source === 'the page' ? "the page's motion" : source]
    .filter(Boolean).join(' · ');
}

// Whether the unit on the left shows the run the plots show, or the live run beside a file's.
function showUnitBeside(fileName) {
  $('unit').classList.toggle('aside', fileName !== null);
  $('unit-note').hidden = fileName === null;
  $('unit-note').textContent = fileName === null ? '' : `the ${runName()} goes on here; the plots and the serial monitor show ${fileName}`;
}

function take(event) {
  switch (event.event) {
    case 'run':
      showServedBy(event);
      ended = false;
      live.clear();
      attitude.reset();
      serial.clear();
      $('command-name').textContent = 'no byte yet';
      $('command-byte').textContent = '';
      break;
    case 'pa8':
      $('pa8').classList.toggle('on', event.level === 1);
      break;
    case 'tx':
      showCommand(event.byte);
      break;
    case 'time':
      showState(event);
      break;
    case 'end':
      ended = true;
      $('state').textContent = `ended at ${(event.t / 1e9).toFixed(3)} s`;
      break;
    case 'halt':
      $('message').textContent = `the firmware halted in ${event.function}`;
      break;
    default:
      break;
  }
  live.take(event);
  attitude.take(event);
  serial.take(event);
}

function showCounts(data) {
  $('byte-count').textContent = data.byteCount;
  $('framing-errors').textContent = data.framingErrors ? `framing errors: ${data.framingErrors}` : '';
}

function redraw() {
  drawDevice($('device'), attitude);
  $('attitude').textContent =
    `about z ${attitude.yaw.toFixed(1)}°, about y ${attitude.pitch.toFixed(1)}°, rate about x ${attitude.gx.toFixed(1)} °/s (unused)`;
  (shownFile ? shownFile.serial : serial).show();
  if (!shownFile) {
    plots.show(live, steered && !paused);
    showCounts(live);
  }
}
setInterval(redraw, 200);

function showFile(name, { kind, events }) {
  const data = new RunData();
  const monitor = new SerialMonitor($('serial-runs'), $('serial-bytes'), $('serial-stats'));
  for (const event of events) {
    data.take(event);
    monitor.take(event);
  }
  shownFile = { serial: monitor };
  $('source').textContent = `${kind} ${name} (click here for the ${runName()})`;
  showUnitBeside(name);
  showCounts(data);
  plots.show(data, false);
  monitor.show();
}
$('source').addEventListener('click', () => {
  shownFile = null;
  serial.dirty = true;
  $('source').textContent = runName();
  showUnitBeside(null);
});
$('run-file').addEventListener('change', async () => {
  const file = $('run-file').files[0];
  if (!file) return;
  $('message').textContent = `reading ${file.name}…`;
  try {
    showFile(file.name, await readRunFile(file));
    $('message').textContent = '';
  } catch (error) {
    $('message').textContent = `${file.name}: ${error.message}`;
  }
});
$('analysis-files').addEventListener('change', async () => {
  try {
    const { coverage, profile, sources } = await readAnalysisFiles($('analysis-files').files);
    if (coverage) showCoverage($('coverage'), coverage, sources);
    if (profile) showFlameGraph($('flame-graph'), profile);
    $('analysis-message').textContent = coverage || profile ? '' : 'neither a coverage tracefile nor a profile';
  } catch (error) {
    $('analysis-message').textContent = error.message;
  }
});

for (const button of document.querySelectorAll('[data-action]')) {
  button.addEventListener('click', () => post('/control', { action: button.dataset.action }));
}
$('speed').addEventListener('change', () => post('/control', { action: 'speed', speed: $('speed').value }));
for (const axis of ['x', 'y', 'z']) {
  const slider = $('rate-' + axis);
  slider.addEventListener('input', () => ask({ [axis]: Number(slider.value) }));
  // Letting go returns to rest.
  slider.addEventListener('change', () => {
    slider.value = 0;
    ask({ [axis]: 0 });
  });
}
$('noise').addEventListener('change', sendMotion);
$('bias').addEventListener('change', sendMotion);
steerByHand($('device'), ask);

new EventSource('/events').onmessage = (message) => take(JSON.parse(message.data));
