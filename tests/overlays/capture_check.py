#!/usr/bin/env python3
"""Checks a capture file of format version 3 against the RAM image it was
taken from: prints one line per window (load address, size, guard bytes,
executed, dispatch, segment lists) and "bytes ok" when its Base64 bytes equal
the RAM image at that offset.

usage: capture_check.py CAPTURE RAM_IMAGE
"""
import base64
import json
import sys

KEYS = ["schema", "load_addr", "size", "guard_bytes", "bytes_b64", "executed_pcs", "dispatch_entry_pcs",
        "dispatch_entry_segments", "function_entry_pcs", "seeds"]

with open(sys.argv[1], "rb") as f:
    text = f.read().decode()
with open(sys.argv[2], "rb") as f:
    ram = f.read()
windows = json.loads(text)
print("windows", len(windows))
for w in windows:
    assert list(w.keys()) == KEYS, list(w.keys())
    assert w["schema"] == "morvathen overlay capture v3"
    assert list(w["dispatch_entry_segments"].keys()) == ["kuseg", "kseg0", "kseg1"]
    assert w["seeds"] == w["dispatch_entry_pcs"] and w["function_entry_pcs"] == []
    data = base64.b64decode(w["bytes_b64"], validate=True)
    off = int(w["load_addr"], 16) & 0x7FFFFF
    assert len(data) == w["size"]
    seg = w["dispatch_entry_segments"]
    print(w["load_addr"], w["size"], w["guard_bytes"], ",".join(w["executed_pcs"]),
          ",".join(w["dispatch_entry_pcs"]), ",".join(seg["kuseg"]), ",".join(seg["kseg0"]), ",".join(seg["kseg1"]),
          "bytes ok" if data == ram[off:off + len(data)] else "bytes differ")
