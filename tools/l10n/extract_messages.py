#!/usr/bin/env python3
"""Writes the message catalogue's data files from message tables in markdown.

    tools/l10n/extract_messages.py [--data DIR] [--added FILE] MARKDOWN...

A message table is a section whose heading reads "Messages <first key> to <last key>"; each of its entries
is one line:

    - `key`: "pt text"; pt_BR "pt_BR text"
    - `key` (2 arguments: text, integer): "pt {1} {2}"; en "..."; es "..."; fr "..."; pt_BR "..."

Inside a quoted text, \\" is a quotation mark, \\n a line break, and a doubled backslash stands for itself.

The keys the tables lack, texts of table keys in other locales, and argument kinds that replace the tables'
(an argument the code passes already formatted), come from the hand-kept added_messages.json beside this script. English, Spanish and French texts of the tables that are wrong for their language are
replaced by those of corrected_texts.json, beside it too. Texts already in the data files are kept when none
of these gives that text (the English, Spanish and French texts of fixed messages are written into the data
files by hand), so the script can be run again at any time.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # run from the build: leave the source tree as it is
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue_data as cd  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_DATA = ROOT / "src" / "core" / "l10n" / "messages"
DEFAULT_ADDED = Path(__file__).resolve().parent / "added_messages.json"
DEFAULT_CORRECTED = Path(__file__).resolve().parent / "corrected_texts.json"

SECTION = re.compile(r"^#+ .*\bMessages `?([A-Za-z0-9]+)`? to `?([A-Za-z0-9]+)`?\s*$")
ENTRY = re.compile(r"^- `([A-Za-z0-9]+)`(?: \(([^)]*)\))?: (.*)$")
LABEL = re.compile(r"\s*(?:(pt_BR|pt|en|es|fr)\s+)?(?:(one|other)\s+)?\"")
COUNT_WORDS = {"1": 1, "2": 2, "3": 3, "4": 4, "5": 5}
ORDINALS = {"first": 1, "second": 2, "third": 3, "fourth": 4, "fifth": 5}


class TableError(Exception):
    pass


def read_quoted(line: str, pos: int) -> tuple[str, int]:
    """The text of the quoted string opening at line[pos] and the position after its closing quote."""
    assert line[pos] == '"'
    out = []
    i = pos + 1
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            nxt = line[i + 1]
            if nxt == '"':
                out.append('"')
            elif nxt == "n":
                out.append("\n")
            elif nxt == "\\":
                out.append("\\\\")
            else:
                out.append("\\" + nxt)
            i += 2
            continue
        if c == '"':
            return "".join(out), i + 1
        out.append(c)
        i += 1
    raise TableError("unterminated text")


def parse_texts(rest: str) -> list[tuple[str | None, str | None, str]]:
    """(locale label, plural form, text) of every quoted text, in order; a trailing note is dropped."""
    items = []
    pos = 0
    while True:
        m = LABEL.match(rest, pos)
        if not m:
            break
        text, pos = read_quoted(rest, m.end() - 1)
        items.append((m.group(1), m.group(2), text))
        tail = re.match(r" in Portuguese", rest[pos:])
        if tail:
            pos += tail.end()
        sep = re.match(r"[;,] ", rest[pos:])
        if not sep:
            break
        pos += sep.end()
    return items


def parse_arguments(description: str) -> tuple[list[str], bool]:
    """Argument kinds and the plural flag from the parenthesised description of an entry."""
    description = description.strip()
    if description.startswith("arguments, none of them shown"):
        return [], False  # the text ignores them: a message operation without parameters
    m = re.match(r"^(\d) arguments?(.*)$", description)
    if not m:
        raise TableError(f"unknown argument description: {description}")
    count = COUNT_WORDS[m.group(1)]
    kinds = ["any"] * count
    detail = m.group(2).strip()
    plural = False
    if detail.startswith(":"):
        words = [w.strip() for w in detail[1:].split(",")]
        if words and words[-1] == "plural":
            plural = True
            words = words[:-1]
        single = re.match(r"^\{(\d)\} (\w+)$", words[0]) if len(words) == 1 else None
        if single:
            kinds[int(single.group(1)) - 1] = kind_of(single.group(2))
        elif len(words) == 1 and count > 1:
            kinds = [kind_of(words[0])] * count  # "integers", "texts"
        elif len(words) == count:
            kinds = [kind_of(w) for w in words]
        else:
            raise TableError(f"argument kinds do not match their count: {description}")
    elif detail.startswith(";"):
        m2 = re.match(r"^; the (\w+) is (\w+)$", detail)
        if not m2 or m2.group(1) not in ORDINALS:
            raise TableError(f"unknown argument description: {description}")
        kinds[ORDINALS[m2.group(1)] - 1] = kind_of(m2.group(2))
    elif detail:
        raise TableError(f"unknown argument description: {description}")
    return kinds, plural


def kind_of(word: str) -> str:
    word = word.strip().lower()
    if word in ("text", "texts"):
        return "text"
    if word in ("integer", "integers"):
        return "integer"
    if word in ("real", "real number", "reals", "real numbers"):
        return "real"
    raise TableError(f"unknown argument kind: {word}")


def plural_text(forms: dict[str, str]) -> dict[str, str]:
    """Splits the full one and other texts into the shared lead and the two endings."""
    one, other = forms["one"], forms["other"]
    n = 0
    while n < min(len(one), len(other)) and one[n] == other[n]:
        n += 1
    lead = one[:n]
    if not lead.endswith(" ") and " " in lead:
        lead = lead[: lead.rindex(" ") + 1]
    return {"lead": lead, "one": one[len(lead) :], "other": other[len(lead) :]}


def parse_entry(key: str, description: str | None, rest: str) -> tuple[dict, dict]:
    meta: dict = {}
    if description is not None:
        kinds, plural = parse_arguments(description)
        meta["arguments"] = kinds
        if plural:
            meta["plural"] = True
    items = parse_texts(rest)
    if not items:
        raise TableError("no text")
    texts: dict = {}
    if meta.get("plural"):
        forms: dict[str, dict] = {}
        locale = "pt"
        for label, form, text in items:
            locale = label or locale
            if form is None:
                raise TableError("plural text without its form")
            forms.setdefault(locale, {})[form] = text
        for locale, pair in forms.items():
            texts[locale] = plural_text(pair)
        return meta, texts
    for index, (label, form, text) in enumerate(items):
        if form is not None:
            raise TableError("plural form in a message without plural")
        locale = label or ("pt" if index == 0 else None)
        if locale is None or locale in texts:
            raise TableError(f"text {index + 1} has no locale of its own")
        texts[locale] = text
    if "pt" not in texts:
        raise TableError("no Portuguese text")
    return meta, texts


def read_tables(paths: list[Path]) -> tuple[dict[str, dict], dict[str, dict]]:
    """key -> metadata and key -> {locale: text} of every message table in the given files."""
    metas: dict[str, dict] = {}
    texts: dict[str, dict] = {}
    for path in paths:
        section = None
        section_keys: list[str] = []

        def close_section():
            if section is None:
                return
            first, last = section
            if not section_keys or section_keys[0] != first or section_keys[-1] != last:
                raise TableError(f"{path}: the table {first} to {last} does not begin and end with those keys")
            if section_keys != cd.sort_keys(section_keys):
                raise TableError(f"{path}: the table {first} to {last} is not in key order")

        for lineno, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if line.startswith("#"):
                close_section()
                m = SECTION.match(line)
                section = (m.group(1), m.group(2)) if m else None
                section_keys = []
                continue
            if section is None:
                continue
            m = ENTRY.match(line)
            if not m:
                continue
            key = m.group(1)
            try:
                meta, entry_texts = parse_entry(key, m.group(2), m.group(3))
            except TableError as e:
                raise TableError(f"{path}:{lineno}: {key}: {e}") from None
            if key in metas:
                raise TableError(f"{path}:{lineno}: {key} appears twice")
            metas[key] = meta
            texts[key] = entry_texts
            section_keys.append(key)
        close_section()
    return metas, texts


def merge(tables_meta, tables_texts, added: dict, existing: cd.Catalogue,
          corrected: dict | None = None) -> tuple[cd.Catalogue, list[str]]:
    """Corrections win over the tables, the tables over the added entries, and all of them over texts already
    in the data files."""
    corrected = corrected or {}
    notes = []
    cat = cd.Catalogue()
    keys = set(tables_meta) | set(added) | set(existing.meta)
    for key in cd.sort_keys(keys):
        if key in tables_meta:
            meta = dict(tables_meta[key])
            extra = added.get(key, {})
            if "plural" in extra and extra["plural"] != meta.get("plural"):
                notes.append(f"{key}: plural of the tables kept, the added entry's ignored")
            # The code may pass an argument already formatted (a percent in the language's separator): the
            # added entry's kinds then replace the tables'.
            if "arguments" in extra and extra["arguments"] != meta.get("arguments"):
                meta["arguments"] = extra["arguments"]
                notes.append(f"{key}: arguments of the added entry replace the tables'")
            for field in ("role", "sameTextsAs"):
                if field in extra:
                    meta[field] = extra[field]
        elif key in added:
            meta = {f: added[key][f] for f in ("arguments", "plural", "role", "sameTextsAs") if f in added[key]}
        else:
            meta = existing.meta[key]
            notes.append(f"{key}: kept from the data files (in neither the tables nor the added entries)")
        cat.meta[key] = meta
        for loc in cd.LOCALES:
            table_text = tables_texts.get(key, {}).get(loc)
            added_text = added.get(key, {}).get("texts", {}).get(loc)
            corrected_text = corrected.get(key, {}).get(loc)
            if corrected_text is not None and table_text is None:
                notes.append(f"{key}: {loc} correction of a text the tables do not give")
            if corrected_text is not None and corrected_text == table_text:
                notes.append(f"{key}: {loc} correction equal to the tables' text")
            if table_text is not None and added_text is not None and added_text != table_text:
                notes.append(f"{key}: {loc} text of the tables kept, the added entry's ignored")
            if corrected_text is not None:
                text = corrected_text
            elif table_text is not None:
                text = table_text
            elif added_text is not None:
                text = added_text
            else:
                text = existing.texts[loc].get(key)
            if loc == "pt_BR" and text is not None and text == cat.texts["pt"].get(key):
                text = None  # the same as pt: nothing to override
            if text is not None:
                cat.texts[loc][key] = text
    return cat, notes


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("markdown", nargs="+", type=Path, help="files holding message tables in markdown")
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA, help="folder of the data files")
    parser.add_argument("--added", type=Path, default=DEFAULT_ADDED, help="hand-kept entries (JSON)")
    parser.add_argument("--corrected", type=Path, default=DEFAULT_CORRECTED,
                        help="texts that replace wrong ones of the tables (JSON)")
    args = parser.parse_args(argv)

    try:
        tables_meta, tables_texts = read_tables(args.markdown)
    except TableError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    added = json.loads(args.added.read_text(encoding="utf-8")) if args.added.exists() else {}
    added = {k: v for k, v in added.items() if not k.startswith("//")}
    corrected = json.loads(args.corrected.read_text(encoding="utf-8")) if args.corrected.exists() else {}
    corrected = {k: v for k, v in corrected.items() if not k.startswith("//")}
    for key, texts in corrected.items():
        for loc in texts:
            if loc not in cd.FULL_LOCALES:
                print(f"error: {args.corrected.name}: {key}: only English, Spanish and French texts are corrected",
                      file=sys.stderr)
                return 1
    existing = cd.load_if_present(args.data)

    cat, notes = merge(tables_meta, tables_texts, added, existing, corrected)
    errors = cd.check(cat)
    for note in notes:
        print(f"note: {note}")
    if errors:
        for e in errors:
            print(f"error: {e}", file=sys.stderr)
        return 1
    cd.save(args.data, cat)

    new_keys = [k for k in added if k not in tables_meta]
    with_args = sum(1 for m in cat.meta.values() if m.get("arguments") is not None)
    print(f"tables: {len(tables_meta)} keys; added: {len(new_keys)} keys; catalogue: {len(cat.meta)} keys "
          f"({len(cat.meta) - with_args} fixed, {with_args} with arguments)")
    gaps = cd.missing(cat)
    for loc in ("pt",) + cd.FULL_LOCALES:
        print(f"{loc}: {sum(1 for l, _ in gaps if l == loc)} texts still to write")
    return 0


if __name__ == "__main__":
    sys.exit(main())
