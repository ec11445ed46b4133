"""Writes the source file a bring-up mistake changes, with the mistake made.

    make_variant.py NAME SOURCE_DIR OUTPUT_FILE
"""
import pathlib
import sys

import mistakes


def main(name, source_dir, output):
    mistake = mistakes.by_name(name)
    text = (pathlib.Path(source_dir) / mistake.file).read_text()
    out = pathlib.Path(output)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(mistakes.apply(mistake, text))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        main(*sys.argv[1:])
    except (KeyError, ValueError) as error:
        sys.exit(f"make_variant.py: {error}")
