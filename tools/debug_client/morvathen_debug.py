#!/usr/bin/env python3
"""A small client of the program's loopback debug server: one JSON request
line per connection, the reply read until the server closes. The token comes
from "debug_token" in the user's state folder ($XDG_STATE_HOME/morvathen,
else ~/.local/state/morvathen) unless --token-file names another.

  morvathen_debug.py [--port N] [--token-file F] ACTION [ARGS]

  run N            run N more frames, then hold the machine there
  run-to N         run until frame N, then hold
  events [SECONDS] print the event lines (watchpoint hits) as they come
  continue         let the machine run freely
  ram ADDR [LEN]   LEN bytes of guest memory at ADDR (hex) as hex text
  regs             the CPU registers
  shot [PATH]      screenshot of the display (PATH below the debug folder)
  press BUTTONS [FRAMES]  hold pad 1's buttons (active-high word) for FRAMES reads
  save SLOT        save state SLOT and wait until it is written
  load SLOT        load state SLOT and wait until it is applied
  quit             end the program in order (cards written)
  cmd NAME [KEY=VALUE ...]  any command; numbers stay numbers

Each action prints the server's reply; the exit status is 0 when the reply
says "ok":true, 1 otherwise (2 when the server cannot be reached). Events
(watchpoint hits) come on a connection of their own, the event stream, one
JSON object a line; after run and run-to the events waiting are printed
after the reply. A reply cut at the server's limit says "truncated": true.
"""
import argparse
import json
import os
import socket
import sys
import time


def state_dir():
    xdg = os.environ.get("XDG_STATE_HOME", "")
    if xdg.startswith("/"):
        return os.path.join(xdg, "morvathen")
    home = os.environ.get("HOME", "")
    return os.path.join(home, ".local", "state", "morvathen") if home.startswith("/") else ""


class Client:
    def __init__(self, port, token_file=None, timeout=60.0):
        self.port = port
        self.timeout = timeout
        path = token_file or os.path.join(state_dir(), "debug_token")
        with open(path, encoding="ascii") as f:
            self.token = f.read().strip()
        self.next_id = 1
        self.events = []

    def _send(self, cmd, keys):
        req = {"cmd": cmd, "id": self.next_id, "token": self.token}
        self.next_id += 1
        req.update(keys)
        s = socket.create_connection(("127.0.0.1", self.port), timeout=self.timeout)
        s.sendall((json.dumps(req) + "\n").encode())
        return s

    def request(self, cmd, **keys):
        with self._send(cmd, keys) as s:
            data = b""
            while True:
                chunk = s.recv(1 << 16)
                if not chunk:
                    break
                data += chunk
        text = data.decode("utf-8", "replace").strip()
        return json.loads(text) if text else {}

    def stream_events(self, quiet_s, limit_s, each=None):
        """Reads the event stream until it stays silent for quiet_s or limit_s
        passed; every event goes to Client.events (and to each)."""
        with self._send("event_stream", {}) as s:
            s.settimeout(min(quiet_s, limit_s))
            end = time.monotonic() + limit_s
            pending = b""
            opened = False
            while time.monotonic() < end:
                try:
                    chunk = s.recv(1 << 16)
                except socket.timeout:
                    if opened:
                        break
                    continue
                if not chunk:
                    break
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    obj = json.loads(line)
                    if not opened:
                        if not obj.get("ok"):
                            return obj
                        opened = True
                        continue
                    self.events.append(obj)
                    if each:
                        each(obj)
        return {"ok": True, "events": len(self.events)}

    def wait_held(self, limit_s=120.0):
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            r = self.request("frame")
            if r.get("paused"):
                return r
            time.sleep(0.01)
        raise TimeoutError("the machine did not stop")

    def run_frames(self, n):
        now = self.request("frame")["frame"]
        r = self.request("run_to_frame", frame=now + n)
        return self.wait_held() if r.get("ok") else r

    def wait_savestate(self, before, limit_s=60.0):
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            r = self.request("savestate_status")
            if r.get("generation", 0) != before.get("generation", 0) and not r.get("pending"):
                return r
            time.sleep(0.02)
        raise TimeoutError("the save state did not complete")


def value(text):
    try:
        return int(text, 0)
    except ValueError:
        return text


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--port", type=int, default=4370)
    p.add_argument("--token-file")
    p.add_argument("action")
    p.add_argument("args", nargs="*")
    a = p.parse_args()
    try:
        c = Client(a.port, a.token_file)
        args = a.args
        if a.action == "run":
            r = c.run_frames(int(args[0]))
            c.stream_events(0.3, 5.0)
        elif a.action == "run-to":
            r = c.request("run_to_frame", frame=int(args[0]))
            if r.get("ok"):
                r = c.wait_held()
                c.stream_events(0.3, 5.0)
        elif a.action == "events":
            limit = float(args[0]) if args else 10.0
            r = c.stream_events(limit, limit, lambda e: print(json.dumps(e), flush=True))
            c.events = []
        elif a.action == "continue":
            r = c.request("continue")
        elif a.action == "ram":
            r = c.request("read_ram", addr=args[0], len=int(args[1], 0) if len(args) > 1 else 1)
        elif a.action == "regs":
            r = c.request("get_registers")
        elif a.action == "shot":
            r = c.request("screenshot", **({"path": args[0]} if args else {}))
        elif a.action == "press":
            r = c.request("press", buttons=int(args[0], 0), frames=int(args[1]) if len(args) > 1 else 2)
        elif a.action in ("save", "load"):
            before = c.request("savestate_status")
            r = c.request("savestate", slot=int(args[0]), op=a.action)
            if r.get("ok"):
                # The state is taken at the machine's next safe point: a held
                # machine runs one frame for it.
                if c.request("frame").get("paused"):
                    c.request("step", frames=1)
                    c.wait_held()
                r = c.wait_savestate(before)
        elif a.action == "quit":
            r = c.request("quit")
        elif a.action == "cmd":
            keys = dict(kv.split("=", 1) for kv in args[1:])
            r = c.request(args[0], **{k: value(v) for k, v in keys.items()})
        else:
            p.error("unknown action " + a.action)
    except (OSError, TimeoutError, ValueError) as e:
        print("morvathen_debug: " + str(e), file=sys.stderr)
        return 2
    print(json.dumps(r))
    for event in c.events:
        print(json.dumps(event))
    return 0 if r.get("ok") else 1


if __name__ == "__main__":
    sys.exit(main())
