#!/usr/bin/python3
"""The remote's server over real sockets, one bad input at a time: for each, what the phone got,
and that a good phone can still join and give a key afterwards (the program went on).
  remote_server_test.py REMOTE_HOST"""
import asyncio
import os
import socket
import subprocess
import sys
import threading

import websockets

HOST = sys.argv[1]
CODE = "2468"
PROTOCOL = ["quafflin-remote"]


class Server:
    def __init__(self):
        self.proc = subprocess.Popen([HOST, "0", CODE], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        ready = self.proc.stdout.readline().split()
        assert ready and ready[0] == "ready", ready
        self.port = int(ready[1])
        self.keys = []
        # Its lines are read as they come: a full pipe would hold up its server.
        self.lines = []
        self.drain = threading.Thread(target=lambda: self.lines.extend(self.proc.stdout.read().splitlines()))
        self.drain.start()

    def url(self):
        return f"ws://127.0.0.1:{self.port}/"

    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def finish(self):
        self.proc.stdin.close()
        self.drain.join(10)
        out = self.lines
        self.proc.wait(timeout=10)
        self.keys += [line for line in out if line.startswith("key ")]
        return [line for line in out if line.startswith("summary ")][0]


async def connect(server, source="127.0.0.1", origin=None, **kw):
    return await websockets.connect(server.url(), subprotocols=PROTOCOL,
                                    origin=origin or server.origin(),
                                    local_addr=(source, 0), max_size=2**20, **kw)


async def joined(server, source="127.0.0.1"):
    ws = await connect(server, source)
    await ws.send("join " + CODE)
    reply = await ws.recv()
    assert reply.startswith("welcome "), reply
    return ws, reply.split()[1]


async def closed_with(ws, text):
    await ws.send(text)
    try:
        while True:
            await asyncio.wait_for(ws.recv(), 5)
    except websockets.ConnectionClosed as e:
        return e.code
    return None


async def still_works(server):
    ws, _ = await joined(server, "127.0.0.9")
    await ws.send("key enter")
    assert await ws.recv() == "ok"
    await ws.close()


async def case_wrong_codes_then_lock_out(server):
    ws = await connect(server, "127.0.0.2")
    got = []
    for _ in range(6):
        await ws.send("join 0000")
        got.append(await ws.recv())
    await ws.send("join " + CODE)
    got.append(await ws.recv())
    assert got[:4] == ["wrong 4", "wrong 3", "wrong 2", "wrong 1"], got
    assert got[4] == "locked 60" and got[5].startswith("locked ") and got[6].startswith("locked "), got
    # Another address is not locked out.
    other, _ = await joined(server, "127.0.0.3")
    await other.close()
    await ws.close()
    return "wrong 4..1, then locked 60 (the right code too); another address joins"


async def case_oversized_message(server):
    ws, _ = await joined(server)
    code = await closed_with(ws, "key " + "x" * 300)
    assert code == 1009, code
    return f"closed {code}"


async def raw_joined(server, source):
    """A connection made by hand, so that it can send frames no library would."""
    r, w = await asyncio.open_connection("127.0.0.1", server.port, local_addr=(source, 0))
    w.write((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             f"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: quafflin-remote\r\n"
             f"Origin: {server.origin()}\r\n\r\n").encode())
    head = await asyncio.wait_for(r.readuntil(b"\r\n\r\n"), 5)
    assert b" 101 " in head, head
    return r, w


def masked_frame(opcode, payload):
    mask = os.urandom(4)
    body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return bytes([0x80 | opcode, 0x80 | len(payload)]) + mask + body


async def case_not_utf8(server):
    r, w = await raw_joined(server, "127.0.0.6")
    w.write(masked_frame(1, b"join " + CODE.encode()))
    w.write(masked_frame(1, b"key \xc0\xaf"))  # an overlong "/": not UTF-8
    await w.drain()
    rest = b""
    while b"not UTF-8" not in rest:  # the welcome, then the close frame with its reason
        chunk = await asyncio.wait_for(r.read(256), 5)
        assert chunk, rest
        rest += chunk
    w.close()
    assert b"\x03\xefnot UTF-8" in rest, rest  # a close frame, status 1007
    return "closed 1007"


async def case_binary_frame(server):
    ws, _ = await joined(server)
    code = await closed_with(ws, b"key up")
    assert code is not None and code != 1000, code
    return f"closed {code}"


async def case_unknown_key(server):
    ws, _ = await joined(server)
    code = await closed_with(ws, "key f10")
    assert code == 1008, code
    return f"closed {code}"


async def case_key_before_join(server):
    ws = await connect(server, "127.0.0.4")
    code = await closed_with(ws, "key up")
    assert code == 1008, code
    return f"closed {code}, nothing delivered"


async def case_flood(server):
    ws, _ = await joined(server)
    for _ in range(200):
        await ws.send("key any")
    replies = [await asyncio.wait_for(ws.recv(), 5) for _ in range(200)]
    ok, drop = replies.count("ok"), replies.count("drop")
    assert ok <= 20 + 1 and ok + drop == 200 and drop >= 179, (ok, drop)
    await ws.close()
    return f"{ok} ok, {drop} dropped"


async def case_foreign_origin(server):
    try:
        ws = await connect(server, origin="http://evil.example")
        await ws.close()
        raise AssertionError("a foreign Origin was let in")
    except websockets.InvalidStatusCode as e:
        return f"refused at the handshake (HTTP {e.status_code})"
    except websockets.InvalidHandshake as e:
        return f"refused at the handshake ({type(e).__name__})"


async def case_malformed_frame(server):
    # A frame from a client must be masked; this one is not, and its opcode is reserved.
    r, w = await asyncio.open_connection("127.0.0.1", server.port, local_addr=("127.0.0.5", 0))
    key = "dGhlIHNhbXBsZSBub25jZQ=="
    w.write((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
             f"Sec-WebSocket-Protocol: quafflin-remote\r\nOrigin: {server.origin()}\r\n\r\n").encode())
    head = await asyncio.wait_for(r.readuntil(b"\r\n\r\n"), 5)
    assert b" 101 " in head, head
    w.write(bytes([0x83, 0x05]) + b"hello")
    await w.drain()
    # The server answers with a close frame (opcode 8), or just hangs up.
    rest = b""
    while True:
        chunk = await asyncio.wait_for(r.read(256), 10)
        rest += chunk
        if not chunk or rest[:1] == b"\x88":
            break
    w.close()
    how = "a close frame" if rest[:1] == b"\x88" else "hung up"
    return f"closed by the server ({how})"


async def case_hundred_connections(server):
    results = await asyncio.gather(*[connect(server, f"127.0.1.{i % 250 + 1}") for i in range(100)],
                                   return_exceptions=True)
    opened = [r for r in results if not isinstance(r, Exception)]
    alive = 0
    for ws in opened:
        try:
            await asyncio.wait_for(ws.recv(), 0.3)
        except websockets.ConnectionClosed:
            continue
        except asyncio.TimeoutError:
            alive += 1
    for ws in opened:
        await ws.close()
    assert alive <= 64, alive
    return f"{len(opened)} handshakes, {alive} kept open (64 at most), the rest closed"


async def case_stops_reading(server):
    ws, _ = await joined(server)
    # Keys sent without reading a single reply: the server must not wait on this phone.
    for _ in range(3000):
        await ws.send("key any")
    await still_works(server)
    ws.transport.abort()
    return "3000 keys unread by the phone; the server went on serving others"


async def case_resume(server):
    ws, token = await joined(server)
    await ws.close()
    again = await connect(server)
    await again.send("resume " + token)
    reply = await again.recv()
    assert reply.startswith("welcome " + token), reply
    await again.send("resume " + "0" * 32)
    await again.close()
    stranger = await connect(server)
    await stranger.send("resume " + "f" * 32)
    assert await stranger.recv() == "expired"
    await stranger.close()
    return "the same token welcomed again without the code; an unknown one gets \"expired\""


CASES = [case_wrong_codes_then_lock_out, case_oversized_message, case_not_utf8, case_binary_frame,
         case_unknown_key, case_key_before_join, case_flood, case_foreign_origin,
         case_malformed_frame, case_hundred_connections, case_stops_reading, case_resume]


async def main():
    server = Server()
    failures = 0
    for case in CASES:
        name = case.__name__[len("case_"):]
        try:
            got = await asyncio.wait_for(case(server), 30)
            await still_works(server)
            print(f"PASS {name}: {got}; a good phone still plays")
        except Exception as e:  # noqa: BLE001 - every failure is reported, then the next case runs
            failures += 1
            print(f"FAIL {name}: {type(e).__name__}: {e}")
    summary = server.finish()
    print(summary)
    for word in ["wrong code 5", "addresses locked out 1", "joins while locked out 2", "messages not UTF-8 1", "messages too long 1", "unknown keys 1",
                 "keys before joining 1", "foreign origins 1", "unknown session tokens 1"]:
        if word not in summary:
            failures += 1
            print(f"FAIL summary lacks \"{word}\"")
    print(f"{len(CASES) - min(failures, len(CASES))} passed, {failures} failed")
    return 1 if failures else 0


sys.exit(asyncio.run(main()))
