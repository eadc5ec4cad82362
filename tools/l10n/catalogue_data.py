"""Reading, checking and writing the message catalogue's data files.

The data folder holds one file per locale (pt.json, pt_BR.json, en.json, es.json, fr.json) and keys.json,
the key metadata. See the README.md beside the data files for their format.
"""

from __future__ import annotations

import json
import re
from dataclasses import dataclass, field
from pathlib import Path

LOCALES = ("pt", "pt_BR", "en", "es", "fr")
# Locales that define every message themselves; pt_BR only holds the texts that differ from pt.
FULL_LOCALES = ("en", "es", "fr")
KINDS = ("text", "integer", "real", "any")
META_FILE = "keys.json"
PLURAL_FORMS = ("lead", "one", "other")

PLACEHOLDER = re.compile(r"\{(\d+)\}")
KEY = re.compile(r"^[a-z][A-Za-z0-9]*$")


@dataclass
class Catalogue:
    # key -> metadata, in catalogue order (code-point order of the key)
    meta: dict[str, dict] = field(default_factory=dict)
    # locale -> key -> text (str), plural text (dict) or None (not written yet)
    texts: dict[str, dict] = field(default_factory=lambda: {loc: {} for loc in LOCALES})

    def keys(self) -> list[str]:
        return list(self.meta)

    def arguments(self, key: str) -> list[str] | None:
        """The argument kinds of a message operation, or None for a fixed message."""
        return self.meta[key].get("arguments")

    def resolve(self, key: str, locale: str, _seen: tuple = ()):
        """The locale's own text, else the text of the key it shares its texts with, else None."""
        text = self.texts[locale].get(key)
        if text is not None:
            return text
        alias = self.meta.get(key, {}).get("sameTextsAs")
        if alias and alias not in _seen:
            return self.resolve(alias, locale, _seen + (key,))
        return None


def sort_keys(keys) -> list[str]:
    # Python compares strings by code point, which is the catalogue's order.
    return sorted(keys)


def load(folder: Path) -> Catalogue:
    cat = Catalogue()
    cat.meta = _read_json(folder / META_FILE)
    for loc in LOCALES:
        path = folder / f"{loc}.json"
        cat.texts[loc] = _read_json(path) if path.exists() else {}
    return cat


def load_if_present(folder: Path) -> Catalogue:
    if not (folder / META_FILE).exists():
        return Catalogue()
    return load(folder)


def save(folder: Path, cat: Catalogue) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    order = sort_keys(cat.meta)
    _write_json(folder / META_FILE, {k: cat.meta[k] for k in order}, inline_lists=True)
    for loc in LOCALES:
        texts = cat.texts[loc]
        if loc in FULL_LOCALES:
            # Every key appears, null where the text is still to be written; a key that shares another
            # key's texts appears only with a text of its own.
            out = {}
            for k in order:
                if k in texts and texts[k] is not None:
                    out[k] = texts[k]
                elif "sameTextsAs" not in cat.meta[k]:
                    out[k] = None
        else:
            out = {k: texts[k] for k in order if texts.get(k) is not None}
        _write_json(folder / f"{loc}.json", out)


def placeholders(text) -> list[int]:
    if isinstance(text, dict):
        return [n for form in PLURAL_FORMS for n in placeholders(text.get(form, ""))]
    return [int(n) for n in PLACEHOLDER.findall(text)]


def check(cat: Catalogue) -> list[str]:
    """Structural faults of the data; an empty list when the generator can run on it."""
    errors = []
    keys = list(cat.meta)
    if keys != sort_keys(keys):
        errors.append(f"{META_FILE}: keys are not in catalogue order")
    for key, meta in cat.meta.items():
        if not KEY.match(key):
            errors.append(f"{key}: not a lower camel case key")
        unknown = set(meta) - {"arguments", "plural", "role", "sameTextsAs"}
        if unknown:
            errors.append(f"{key}: unknown metadata {sorted(unknown)}")
        args = meta.get("arguments")
        if args is not None and any(kind not in KINDS for kind in args):
            errors.append(f"{key}: argument kinds must be among {KINDS}")
        if meta.get("plural") and args != ["integer"]:
            errors.append(f"{key}: a plural message takes exactly one integer argument")
        alias = meta.get("sameTextsAs")
        if alias is not None:
            if alias not in cat.meta:
                errors.append(f"{key}: shares the texts of unknown key {alias}")
            elif (cat.meta[alias].get("arguments") or []) != (args or []) or bool(
                cat.meta[alias].get("plural")
            ) != bool(meta.get("plural")):
                errors.append(f"{key}: does not take the arguments of {alias}, whose texts it shares")
    for loc in LOCALES:
        for key, text in cat.texts[loc].items():
            if key not in cat.meta:
                errors.append(f"{loc}.json: {key} is not in {META_FILE}")
                continue
            if text is None:
                continue
            meta = cat.meta[key]
            if meta.get("plural"):
                if not isinstance(text, dict) or set(text) != set(PLURAL_FORMS):
                    errors.append(f"{loc}.json: {key} needs the forms {PLURAL_FORMS}")
                elif placeholders(text["lead"]) or placeholders(text["one"]) or placeholders(text["other"]) != [1]:
                    errors.append(f"{loc}.json: {key} holds {{1}} once, in its other form only")
                continue
            if not isinstance(text, str):
                errors.append(f"{loc}.json: {key} must be a text")
                continue
            wanted = list(range(1, len(meta.get("arguments") or []) + 1))
            if sorted(placeholders(text)) != wanted:
                errors.append(f"{loc}.json: {key} must hold each of {wanted or 'no placeholder'} exactly once")
    return errors


def missing(cat: Catalogue) -> list[tuple[str, str]]:
    """(locale, key) of every text not written yet: pt and the full locales, pt_BR never (it inherits)."""
    gaps = []
    for loc in ("pt",) + FULL_LOCALES:
        for key in cat.meta:
            if cat.resolve(key, loc) is None:
                gaps.append((loc, key))
    return gaps


def _read_json(path: Path):
    with path.open(encoding="utf-8") as f:
        return json.load(f)


def _write_json(path: Path, value, inline_lists: bool = False) -> None:
    text = json.dumps(value, ensure_ascii=False, indent=2) + "\n"
    if inline_lists:
        # ["text", "integer"] on one line keeps the metadata readable
        text = re.sub(r"\[\s+((?:\"[a-z]+\",?\s+)+)\]", lambda m: "[" + ", ".join(m.group(1).split()).replace(",,", ",") + "]", text)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return  # keep the time stamp, so the build does not regenerate for nothing
    path.write_text(text, encoding="utf-8")
