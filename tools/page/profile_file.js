// A finished run's cycle profile as board-emu --profile writes it, read in the browser: collapsed
// stacks ("Reset_Handler;main;HAL_Delay 1537497453", a stack a line) or a speedscope file (its
// sampled profile: stacks of frame indices with their weights). Both become one tree of frames,
// each with its cycles (its own and its callees').
function frame(name) {
  return { name, cycles: 0, children: new Map() };
}

function add(root, names, cycles) {
  root.cycles += cycles;
  let at = root;
  for (const name of names) {
    if (!at.children.has(name)) at.children.set(name, frame(name));
    at = at.children.get(name);
    at.cycles += cycles;
  }
}

export function parseCollapsed(text) {
  const root = frame('all');
  for (const line of text.split(/\r?\n/)) {
    if (line === '') continue;
    const space = line.lastIndexOf(' ');
    const cycles = Number(line.slice(space + 1));
    if (space <= 0 || !Number.isFinite(cycles)) throw new Error(`not collapsed stacks: "${line.slice(0, 40)}"`);
    add(root, line.slice(0, space).split(';'), cycles);
  }
  return root;
}

export function parseSpeedscope(text) {
  const file = JSON.parse(text);
  const names = (file.shared?.frames ?? []).map((f) => f.name);
  const profile = file.profiles?.find((p) => p.type === 'sampled');
  if (!profile) throw new Error('a speedscope file without a sampled profile');
  const root = frame('all');
  profile.samples.forEach((stack, n) => add(root, stack.map((i) => names[i]), profile.weights[n]));
  return root;
}
