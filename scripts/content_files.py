"""What the content generators share: the class labels the source registers, and writing their
files (or, with --check, saying which would change)."""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def registered_classes():
    """Class labels the source registers: game classes through the registry, engine classes
    through their install functions."""
    found = set()
    for path in sorted((ROOT / "src").rglob("*.cpp")):
        text = path.read_text(errors="replace")
        found.update(re.findall(r'\badd<[^>]+>\("([^"]+)"\)', text))
        found.update(re.findall(r'\badd_class<([A-Za-z_:]+)>', text))
    labels = {}
    for path in sorted((ROOT / "src").rglob("*.h")):
        for cls, label in re.findall(r'class (\w+)[^{;]*\{[^}]*?class_label = "([^"]+)"',
                                     path.read_text(errors="replace"), re.S):
            labels[cls] = label
    for cls in list(found):
        short = cls.split("::")[-1]
        if short in labels:
            found.add(labels[short])
    return found


def write_or_check(files, tool, check):
    """Writes the files whose text differs; with `check`, writes nothing and returns 1 when any
    would change, naming each."""
    changed = [p for p, text in files.items() if not p.exists() or p.read_text() != text]
    if check:
        for p in changed:
            print(f"{tool}: {p.relative_to(ROOT)} is out of date", file=sys.stderr)
        return 1 if changed else 0
    for p in changed:
        p.write_text(files[p])
    return 0
