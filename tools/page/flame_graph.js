// A flame graph of a finished run's cycle profile (profile_file.js's tree), drawn as rows of
// frames from the run at the top down to the leaves, each as wide as its share of the cycles of
// the frame in view; a click on a frame zooms into it, a click on the top row back out.
const SMALLEST = 0.002; // narrower frames (of the one in view) are left out

function percent(part, whole) {
  return `${((100 * part) / whole).toFixed(part / whole < 0.1 ? 2 : 1)} %`;
}

function draw(pane, root, focus, path) {
  const rows = [];
  const place = (node, depth, left) => {
    if (node.cycles < focus.cycles * SMALLEST) return;
    (rows[depth] ??= []).push({ node, left });
    let at = left;
    for (const child of [...node.children.values()].sort((a, b) => b.cycles - a.cycles)) {
      place(child, depth + 1, at);
      at += child.cycles;
    }
  };
  path.forEach((node, depth) => (rows[depth] = [{ node, left: 0, above: true }]));
  place(focus, path.length, 0);
  pane.replaceChildren();
  rows.forEach((frames, depth) => {
    const row = document.createElement('div');
    row.className = 'flame-row';
    for (const { node, left, above } of frames) {
      const box = document.createElement('div');
      box.className = above ? 'flame-frame above' : 'flame-frame';
      box.style.left = above ? '0' : `${(100 * left) / focus.cycles}%`;
      box.style.width = above ? '100%' : `${(100 * node.cycles) / focus.cycles}%`;
      box.textContent = node.name;
      box.title = `${node.name}: ${node.cycles} cycles, ${percent(node.cycles, root.cycles)} of the run`;
      box.dataset.frame = node.name;
      box.dataset.share = String(node.cycles / root.cycles);
      box.addEventListener('click', () => {
        if (above) draw(pane, root, node, path.slice(0, depth));
        else if (node !== focus) draw(pane, root, node, [...path, focus].concat(trail(focus, node)));
      });
      row.append(box);
    }
    pane.append(row);
  });
}

// The frames between `from` and its descendant `to`, `to` left out.
function trail(from, to) {
  for (const child of from.children.values()) {
    if (child === to) return [];
    const below = trail(child, to);
    if (below) return [child, ...below];
  }
  return null;
}

export function showFlameGraph(pane, root) {
  draw(pane, root, root, []);
}
