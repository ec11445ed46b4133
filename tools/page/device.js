// The hand-held unit, drawn in its attitude: the turns about z (yaw) and y (pitch) that the
// firmware's own rates (gz, gy of each `variables` event) add up to over virtual time; the rate
// about x is shown but not used. Dragging on it asks for a motion: a horizontal drag turns about
// z, a vertical one about y, at a rate that follows the drag's speed; letting go returns to rest.
const DRAG_GAIN = 0.5; // °/s per pixel per second of drag
const MAX_RATE = 2000;
const TICK_MS = 50; // how often a drag's rate is measured and sent
const KEY_RATE = 150;

export class Attitude {
  constructor() {
    this.reset();
  }

  reset() {
    this.yaw = 0;
    this.pitch = 0;
    this.gx = 0;
    this.last = null;
  }

  // Adds the turn since the last `variables` event, at that event's rates.
  take(event) {
    if (event.event !== 'variables') return;
    const t = event.t / 1e9;
    if (this.last !== null) {
      const dt = t - this.last.t;
      this.yaw += (this.last.gz ?? 0) * dt;
      this.pitch += (this.last.gy ?? 0) * dt;
    }
    this.gx = event.gx ?? 0;
    this.last = { t, gy: event.gy, gz: event.gz };
  }
}

// The unit as a box, nose along +x, seen from above and to the side.
const BOX = [[-1.2, -0.5, -0.15], [1.2, -0.5, -0.15], [1.2, 0.5, -0.15], [-1.2, 0.5, -0.15],
  [-1.2, -0.5, 0.15], [1.2, -0.5, 0.15], [1.2, 0.5, 0.15], [-1.2, 0.5, 0.15]];
const FACES = [[4, 5, 6, 7, '#4a78c8'], [0, 1, 5, 4, '#2f5597'], [1, 2, 6, 5, '#233f72'],
  [2, 3, 7, 6, '#2f5597'], [3, 0, 4, 7, '#233f72'], [0, 3, 2, 1, '#1a2f55']];

function rotate([x, y, z], yaw, pitch) {
  const p = (pitch * Math.PI) / 180;
  const x1 = x * Math.cos(p) + z * Math.sin(p);
  const z1 = -x * Math.sin(p) + z * Math.cos(p);
  const w = (yaw * Math.PI) / 180;
  return [x1 * Math.cos(w) - y * Math.sin(w), x1 * Math.sin(w) + y * Math.cos(w), z1];
}

// Onto the screen: the view looks down 30° from the side (-y), turned 35° about z so that the
// unit at rest shows its top and a side.
const VIEW_TURN = (-35 * Math.PI) / 180;
function project([x0, y0, z], width, height) {
  const x = x0 * Math.cos(VIEW_TURN) - y0 * Math.sin(VIEW_TURN);
  const y = x0 * Math.sin(VIEW_TURN) + y0 * Math.cos(VIEW_TURN);
  const scale = width / 4;
  const down = Math.PI / 6;
  const depth = y * Math.cos(down) - z * Math.sin(down);
  return { x: width / 2 + x * scale, y: height / 2 - (z * Math.cos(down) + y * Math.sin(down)) * scale, depth };
}

export function drawDevice(canvas, attitude) {
  const context = canvas.getContext('2d');
  const { width, height } = canvas;
  context.clearRect(0, 0, width, height);
  const points = BOX.map((corner) => project(rotate(corner, attitude.yaw, attitude.pitch), width, height));
  const faces = FACES.map((face) => ({
    corners: face.slice(0, 4).map((n) => points[n]),
    colour: face[4],
  }));
  faces.sort((a, b) => b.corners.reduce((s, c) => s + c.depth, 0) - a.corners.reduce((s, c) => s + c.depth, 0));
  for (const face of faces) {
    context.beginPath();
    face.corners.forEach((c, n) => (n === 0 ? context.moveTo(c.x, c.y) : context.lineTo(c.x, c.y)));
    context.closePath();
    context.fillStyle = face.colour;
    context.fill();
    context.strokeStyle = '#0d1a33';
    context.stroke();
  }
  const nose = project(rotate([1.5, 0, 0], attitude.yaw, attitude.pitch), width, height);
  const centre = project(rotate([1.2, 0, 0], attitude.yaw, attitude.pitch), width, height);
  context.beginPath();
  context.moveTo(centre.x, centre.y);
  context.lineTo(nose.x, nose.y);
  context.strokeStyle = '#e33';
  context.lineWidth = 3;
  context.stroke();
  context.lineWidth = 1;
}

function clamp(rate) {
  return Math.max(-MAX_RATE, Math.min(MAX_RATE, Math.round(rate)));
}

// Drags and arrow keys on the canvas, as rates about y and z handed to `ask`.
export function steerByHand(canvas, ask) {
  let dragging = false;
  let moved = { x: 0, y: 0 };
  let timer = null;
  const tick = () => {
    const perSecond = 1000 / TICK_MS;
    ask({ z: clamp(moved.x * perSecond * DRAG_GAIN), y: clamp(-moved.y * perSecond * DRAG_GAIN) });
    moved = { x: 0, y: 0 };
  };
  const release = () => {
    if (!dragging) return;
    dragging = false;
    clearInterval(timer);
    ask({ y: 0, z: 0 });
  };
  canvas.addEventListener('pointerdown', (event) => {
    dragging = true;
    moved = { x: 0, y: 0 };
    canvas.setPointerCapture(event.pointerId);
    timer = setInterval(tick, TICK_MS);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!dragging) return;
    moved.x += event.movementX;
    moved.y += event.movementY;
  });
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  const keys = { ArrowRight: { z: KEY_RATE }, ArrowLeft: { z: -KEY_RATE }, ArrowUp: { y: KEY_RATE }, ArrowDown: { y: -KEY_RATE } };
  canvas.addEventListener('keydown', (event) => {
    if (!keys[event.key]) return;
    event.preventDefault();
    if (!event.repeat) ask(keys[event.key]);
  });
  canvas.addEventListener('keyup', (event) => {
    if (!keys[event.key]) return;
    ask('z' in keys[event.key] ? { z: 0 } : { y: 0 });
  });
}
