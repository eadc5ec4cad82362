#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures and golden frames.

Every raw string literal R"(...)" of the named test folders that holds JSON becomes a seed of the targets
that read such JSON; the HTTP requests and hellos of the host tests seed the handshake target. Run it again
when the fixtures change: python3 fuzz/make_seeds.py
"""

import hashlib
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
RAW = re.compile(r'R"\((.*?)\)"', re.S)
# C string literals that hold an HTTP request.
HTTP = re.compile(r'"((?:GET|POST|HEAD) [^"]*\\r\\n\\r\\n[^"]*)"')

# The stores of store_readers.cpp, by selector byte.
STORES = 11
LIST_STORES = (0, 1)  # values that are lists of texts: each seed is one element


def literals(folder):
    for path in sorted((ROOT / "tests" / folder).rglob("*")):
        if path.suffix in (".cpp", ".h"):
            yield from RAW.findall(path.read_text(encoding="utf-8"))


def json_literals(*folders):
    seen = []
    for folder in folders:
        for text in literals(folder):
            try:
                json.loads(text)
            except ValueError:
                continue
            if text not in seen:
                seen.append(text)
    return seen


def write(target, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def main():
    for target in ("waiter_frames", "host_handshake", "records", "store_readers", "message_format"):
        for old in (CORPUS / target).glob("*"):
            old.unlink()

    frames = [t for t in json_literals("core/lan") if isinstance(json.loads(t), dict) and "type" in json.loads(t)]
    for frame in frames:
        write("waiter_frames", frame)
    # A whole conversation in one input: hello, a query, commands on the seeded order.
    write("waiter_frames", "\n".join(frames[:12]))

    for path in sorted((ROOT / "tests" / "core" / "lan").rglob("*.cpp")):
        for request in HTTP.findall(path.read_text(encoding="utf-8")):
            write("host_handshake", request.encode().decode("unicode_escape"))
    write("host_handshake", "GET / HTTP/1.1\r\nHost: 127.0.0.1:43210\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
    for frame in frames:
        if json.loads(frame).get("type") == "hello":
            write("host_handshake", frame)

    records = json_literals("core/models", "core/state", "core/lan")
    for index, record in enumerate(records):
        write("records", record)
        value = json.loads(record)
        # An object is an element of a list of texts, and inside an array the value of one other store.
        if isinstance(value, dict):
            for store in LIST_STORES:
                write("store_readers", bytes([store]) + record.encode("utf-8"))
            store = len(LIST_STORES) + index % (STORES - len(LIST_STORES))
            write("store_readers", bytes([store]) + ("[" + record + "]").encode("utf-8"))
        elif isinstance(value, list):
            for store in range(len(LIST_STORES), STORES):
                write("store_readers", bytes([store]) + record.encode("utf-8"))

    # Message index, locale and arguments are drawn from the bytes: a few shapes to start from.
    for seed in (b"\x00" * 32, b"\x01\x02\x03\x04" * 16, bytes(range(64)), b"\xff" * 40):
        write("message_format", seed)


if __name__ == "__main__":
    main()
