// The run's plots (uPlot): gx, gy, gz with the learnt rest band shaded (z and y), movFB and movLR
// with the ±100 thresholds and the ±250 bound, the command bytes as a step line, and PA8. Live,
// they scroll over the last WINDOW seconds; otherwise (paused, a log) they show the whole run
// and zoom by dragging across them (a double click shows all again).
const WINDOW = 20; // s
const THRESHOLD = 100;
const BOUND = 250;

/* global uPlot */

function lines(u, values, colour) {
  const { ctx, bbox } = u;
  ctx.save();
  ctx.strokeStyle = colour;
  ctx.setLineDash([6, 4]);
  for (const value of values) {
    const y = u.valToPos(value, 'y', true);
    ctx.beginPath();
    ctx.moveTo(bbox.left, y);
    ctx.lineTo(bbox.left + bbox.width, y);
    ctx.stroke();
  }
  ctx.restore();
}

function shade(u, low, high, colour) {
  const { ctx, bbox } = u;
  const top = u.valToPos(Math.max(low, high) + 0.5, 'y', true);
  const bottom = u.valToPos(Math.min(low, high) - 0.5, 'y', true);
  ctx.save();
  ctx.fillStyle = colour;
  ctx.fillRect(bbox.left, top, bbox.width, bottom - top);
  ctx.restore();
}

function options(title, series, width, extra = {}) {
  return {
    title,
    width,
    height: 130,
    scales: { x: { time: false } },
    axes: [{ size: 30 }, { size: 45 }],
    legend: { live: true },
    cursor: { drag: { x: true, y: false } },
    series: [{ label: 't (s)' }, ...series],
    ...extra,
  };
}

export class Plots {
  constructor(places) {
    const width = places.rates.clientWidth || 600;
    this.band = null;
    const stepped = uPlot.paths.stepped({ align: 1 });
    this.rates = new uPlot(
      options('rates (°/s)', [
        { label: 'gx', stroke: '#888' },
        { label: 'gy', stroke: '#1f77b4' },
        { label: 'gz', stroke: '#d62728' },
      ], width, {
        hooks: {
          drawClear: [(u) => {
            if (!this.band) return;
            shade(u, this.band.min_y, this.band.max_y, 'rgba(31,119,180,0.15)');
            shade(u, this.band.min_z, this.band.max_z, 'rgba(214,39,40,0.12)');
          }],
        },
      }),
      [[], [], [], []], places.rates);
    this.mov = new uPlot(
      options('accumulators', [
        { label: 'movFB', stroke: '#d62728' },
        { label: 'movLR', stroke: '#1f77b4' },
      ], width, {
        scales: { x: { time: false }, y: { range: (u, low, high) => [Math.min(low, -BOUND - 20), Math.max(high, BOUND + 20)] } },
        hooks: {
          draw: [(u) => {
            lines(u, [-THRESHOLD, THRESHOLD], '#2a2');
            lines(u, [-BOUND, BOUND], '#a22');
          }],
        },
      }),
      [[], [], []], places.mov);
    this.bytes = new uPlot(
      options('command bytes', [{ label: 'byte', stroke: '#6a3d9a', paths: stepped }], width, {
        scales: { x: { time: false }, y: { range: [-0.5, 4.5] } },
      }),
      [[], []], places.bytes);
    this.pa8 = new uPlot(
      options('PA8', [{ label: 'PA8', stroke: '#e6a100', paths: stepped }], width, {
        height: 90,
        scales: { x: { time: false }, y: { range: [-0.2, 1.2] } },
      }),
      [[], []], places.pa8);
    this.all = [this.rates, this.mov, this.bytes, this.pa8];
    window.addEventListener('resize', () => {
      const w = places.rates.clientWidth;
      for (const plot of this.all) plot.setSize({ width: w, height: plot.height });
    });
  }

  // Shows `data`: live, over the last WINDOW seconds to its end; else the whole of it, drawn
  // again only when it has changed, so that a zoom stays.
  show(data, live) {
    const shown = `${data.version}/${live}`;
    if (data === this.data && shown === this.shown) return;
    this.data = data;
    this.shown = shown;
    this.band = data.band;
    const end = data.end;
    const pa8 = [[...data.pa8[0]], [...data.pa8[1]]];
    const bytes = [[...data.bytes[0]], [...data.bytes[1]]];
    // The last level holds to the end of what is known.
    if (pa8[0].length) { pa8[0].push(end); pa8[1].push(pa8[1][pa8[1].length - 1]); }
    if (bytes[0].length) { bytes[0].push(end); bytes[1].push(bytes[1][bytes[1].length - 1]); }
    const sets = [data.rates, data.mov, bytes, pa8];
    this.all.forEach((plot, n) => {
      plot.setData(sets[n], true);
      const min = live ? Math.max(0, end - WINDOW) : 0;
      plot.setScale('x', { min, max: Math.max(end, 1) });
    });
  }
}
