// The coverage of a finished run beside its plots: each source file of the tracefile with how many
// of its lines ran, and, for those whose source the person opened too, the source itself with each
// line coloured (ran, never ran, no code) and its count beside it.
function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

function sourceLines(file, source) {
  const pre = element('pre', 'source');
  source.split(/\r?\n/).forEach((text, n) => {
    const runs = file.lines.get(n + 1);
    const kind = runs === undefined ? 'plain' : runs > 0 ? 'hit' : 'missed';
    const row = element('span', `line ${kind}`);
    row.dataset.line = String(n + 1);
    row.append(element('span', 'runs', runs === undefined ? '' : String(runs)), element('span', 'text', text));
    pre.append(row, '\n');
  });
  return pre;
}

// Shows `files` (parseLcov's) in `pane`; `sources` maps a file name to its text. A picked file
// has a name but no folder, so a name two files of the run share is shown with neither's source.
export function showCoverage(pane, files, sources) {
  pane.replaceChildren();
  const names = files.map((file) => baseName(file.path));
  for (const file of files) {
    const name = baseName(file.path);
    const shared = names.filter((other) => other === name).length > 1;
    const ran = [...file.lines.values()].filter((runs) => runs > 0).length;
    const details = element('details', 'coverage-file');
    details.dataset.file = name;
    details.title = file.path;
    const source = shared ? undefined : sources.get(name);
    const summary = element('summary', '', `${name}: ${ran} of ${file.lines.size} lines ran`);
    if (shared) summary.append(element('span', 'note', ` (${file.path}: another file of the run has its name)`));
    else if (source === undefined) summary.append(element('span', 'note', ' (source not opened)'));
    details.append(summary);
    if (source !== undefined) {
      details.open = true;
      details.append(sourceLines(file, source));
    }
    pane.append(details);
  }
}
