// The page that steers a served run: it shows what the run's events say and sends the motion and
// the controls the person asks for.
const COMMANDS = ['MOV_NEUTRAL', 'MOV_FB_PLUS', 'MOV_LR_MINUS', 'MOV_LR_PLUS', 'MOV_FB_MINUS'];

const $ = (id) => document.getElementById(id);

function seconds(ns) {
  return (ns / 1e9).toFixed(3) + ' s';
}

function post(path, fields) {
  fetch(path, { method: 'POST', body: new URLSearchParams(fields) })
    .then(async (response) => {
      $('message').textContent = response.ok ? '' : await response.text();
    });
}

function show(event) {
  switch (event.event) {
    case 'run':
      $('command-name').textContent = 'no byte yet';
      $('command-byte').textContent = '';
      break;
    case 'pa8':
      $('pa8').classList.toggle('on', event.level === 1);
      break;
    case 'tx': {
      const name = COMMANDS[event.byte] ?? 'not a command';
      $('command-name').textContent = name;
      $('command-byte').textContent = '0x' + event.byte.toString(16).padStart(2, '0');
      break;
    }
    case 'time':
      $('time').textContent = seconds(event.t);
      $('state').textContent = event.paused ? 'paused' : 'running at ' + event.speed + '×';
      break;
    case 'end':
      $('state').textContent = 'ended at ' + seconds(event.t);
      break;
    default:
      break;
  }
}

function sendMotion() {
  post('/motion', {
    x: $('rate-x').value, y: $('rate-y').value, z: $('rate-z').value,
    noise: $('noise').value || '0', bias: $('bias').value || '0',
  });
}

for (const button of document.querySelectorAll('[data-action]')) {
  button.addEventListener('click', () => post('/control', { action: button.dataset.action }));
}
$('speed').addEventListener('change', () => post('/control', { action: 'speed', speed: $('speed').value }));
for (const axis of ['x', 'y', 'z']) {
  const slider = $('rate-' + axis);
  slider.addEventListener('input', () => {
    $('out-' + axis).textContent = slider.value;
    sendMotion();
  });
  // Letting go returns to rest.
  slider.addEventListener('change', () => {
    slider.value = 0;
    $('out-' + axis).textContent = '0';
    sendMotion();
  });
}
$('noise').addEventListener('change', sendMotion);
$('bias').addEventListener('change', sendMotion);

new EventSource('/events').onmessage = (message) => show(JSON.parse(message.data));
