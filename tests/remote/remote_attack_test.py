#!/usr/bin/python3
"""The remote against a guest on the party's network, each attack in small over loopback (its
127/8 addresses are the guest's many addresses): while the attack runs, a good phone still
joins and its key reaches the program.
  remote_attack_test.py REMOTE_HOST [CASE ...]"""
import asyncio
import os
import random
import socket
import subprocess
import sys
import threading
import time

import websockets

HOST = sys.argv[1]
ONLY = sys.argv[2:]
CODE = "2468"
PROTOCOL = ["quafflin-remote"]


class Server:
    """A remote_host of its own for each case: an attack leaves lock-outs and limits behind."""

    def __init__(self, bind=None):
        self.proc = subprocess.Popen([HOST, "0", CODE] + ([bind] if bind else []), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        ready = self.proc.stdout.readline().split()
        assert ready and ready[0] == "ready", ready
        self.port = int(ready[1])
        self.join_address = ready[2]
        self.lines = []
        self.drain = threading.Thread(target=lambda: self.lines.extend(self.proc.stdout))
        self.drain.start()

    def keys(self):
        return [line for line in self.lines if line.startswith("key ")]

    async def key_arrives(self, before):
        """Waits for a key after the `before` keys already there."""
        limit = time.monotonic() + 5
        while len(self.keys()) <= before:
            assert time.monotonic() < limit, "the good phone's key never reached the program"
            await asyncio.sleep(0.01)

    def finish(self):
        self.proc.stdin.close()
        self.drain.join(10)
        self.proc.wait(timeout=10)
        return [line for line in self.lines if line.startswith("summary ")][0].strip()


async def connect(server, source="127.0.0.1", name="127.0.0.1", **kw):
    """A WebSocket to the server, its Host and Origin the server called `name`."""
    return await websockets.connect(f"ws://{name}:{server.port}/", subprotocols=PROTOCOL,
                                    origin=f"http://{name}:{server.port}", host="127.0.0.1",
                                    port=server.port, local_addr=(source, 0), open_timeout=5, **kw)


async def good_phone(server, source="127.0.0.200", token=None):
    """A phone that joins (or comes back with its token), presses Enter, and whose key arrives."""
    before = len(server.keys())
    ws = await connect(server, source)
    await ws.send(f"resume {token}" if token else f"join {CODE}")
    reply = await asyncio.wait_for(ws.recv(), 5)
    assert reply.startswith("welcome "), reply
    await ws.send("key enter")
    assert await asyncio.wait_for(ws.recv(), 5) == "ok"
    await server.key_arrives(before)
    return ws, reply.split()[1]


async def case_slots_held(server):
    # A phone that joined earlier and will come back, as a reloading one does.
    ws, token = await good_phone(server, "127.0.0.201")
    await ws.close()
    # Connections that never join but answer every ping: four from each of 16 addresses fill
    # every place, and a fifth from each address is refused.
    holders = []
    for i in range(16):
        for _ in range(5):
            try:
                holders.append(await connect(server, f"127.0.3.{i + 1}", ping_interval=None))
            except (websockets.InvalidHandshake, OSError):
                pass
    await asyncio.sleep(0.3)
    open_now = sum(1 for h in holders if h.open)
    assert open_now <= 64, open_now
    back, _ = await good_phone(server, "127.0.0.201", token)
    new, _ = await good_phone(server, "127.0.0.202")
    for h in holders:
        await h.close()
    await back.close()
    await new.close()
    return f"{len(holders)} held connections ({open_now} open); a new phone and a returning one joined"


async def case_many_addresses(server):
    ws, token = await good_phone(server, "127.0.0.201")
    await ws.close()
    # 50 addresses, each trying codes in turn as fast as the answers come, the right one among
    # them; for three seconds.
    guesses = [f"{c:04d}" for c in range(10000) if f"{c:04d}" != CODE]
    guesses.insert(150, CODE)
    compared = found = 0
    stop = time.monotonic() + 3

    async def guesser(i):
        nonlocal compared, found
        g = await connect(server, f"127.0.4.{i + 1}")
        while time.monotonic() < stop and guesses:
            await g.send("join " + guesses.pop(0))
            reply = await g.recv()
            if reply.startswith("welcome"):
                found += 1
                break
            if reply.startswith("wrong") or reply == "locked 60":
                compared += 1
        await g.close()

    attack = asyncio.gather(*[guesser(i) for i in range(50)])
    await asyncio.sleep(1.5)
    back, _ = await good_phone(server, "127.0.0.201", token)  # during the attack
    await attack
    assert found == 0, f"the code was found ({compared} codes compared)"
    assert compared <= 21, f"{compared} codes compared in three seconds"
    await back.close()
    return f"{compared} codes compared in 3 s from 50 addresses, the code not found; a phone came back"


async def case_slowloris(server):
    # Half-open requests trickling their headers a byte at a time, from many addresses.
    socks = []
    for i in range(300):
        s = socket.socket()
        s.setblocking(False)
        s.bind((f"127.0.5.{i % 100 + 1}", 0))
        try:
            s.connect(("127.0.0.1", server.port))
        except BlockingIOError:
            pass
        socks.append(s)
    stop = time.monotonic() + 4

    async def trickle():
        n = 0
        while time.monotonic() < stop:
            for s in socks:
                try:
                    s.send(b"GET / HTTP/1.1\r\nX-a: b"[n % 22:n % 22 + 1])
                except OSError:
                    pass
            n += 1
            await asyncio.sleep(0.5)

    trickler = asyncio.create_task(trickle())
    await asyncio.sleep(1)
    t0 = time.monotonic()
    r, w = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", server.port, local_addr=("127.0.0.203", 0)), 3)
    w.write(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nConnection: close\r\n\r\n".encode())
    page = await asyncio.wait_for(r.read(), 3)
    loaded = time.monotonic() - t0
    w.close()
    assert page.startswith(b"HTTP/1.1 200"), page[:40]
    ws, _ = await good_phone(server, "127.0.0.203")
    await ws.close()
    await trickler
    for s in socks:
        s.close()
    return f"300 trickling requests; the page loaded in {loaded:.2f} s and a phone joined"


async def case_rebinding(server):
    evil = f"evil.example:{server.port}"
    try:
        ws = await connect(server, name="evil.example")
        await ws.close()
        raise AssertionError("a WebSocket for another name was let in")
    except websockets.InvalidStatusCode as e:
        assert e.status_code == 421, e.status_code
    r, w = await asyncio.open_connection("127.0.0.1", server.port)
    w.write(f"GET / HTTP/1.1\r\nHost: {evil}\r\nConnection: close\r\n\r\n".encode())
    head = await asyncio.wait_for(r.read(), 5)
    w.close()
    assert head.startswith(b"HTTP/1.1 421"), head[:40]
    assert b"x-content-type-options: nosniff" in head, head
    # No Origin at all is no page of ours either.
    try:
        ws = await websockets.connect(f"ws://127.0.0.1:{server.port}/", subprotocols=PROTOCOL, open_timeout=5)
        await ws.close()
        raise AssertionError("a WebSocket without an Origin was let in")
    except websockets.InvalidStatusCode as e:
        assert e.status_code == 421, e.status_code
    ws, _ = await good_phone(server)
    await ws.close()
    return "another name gets 421, for the page and the WebSocket; no Origin gets 421"


async def case_tokens_forgotten(server):
    tokens = []
    for i in range(100):
        ws = await connect(server, f"127.0.6.{i % 50 + 1}")
        await ws.send("join " + CODE)
        tokens.append((await ws.recv()).split()[1])
        await ws.close()
    ws = await connect(server, "127.0.0.204")
    await ws.send("resume " + tokens[0])
    first = await ws.recv()
    await ws.close()
    assert first == "expired", f"the first of 100 sessions is still kept: {first}"
    back, _ = await good_phone(server, "127.0.0.204", tokens[-1])
    await back.close()
    return "the oldest of 100 sessions is forgotten, the newest comes back"


async def case_one_token_many_places(server):
    ws, token = await good_phone(server, "127.0.0.205")
    places = [ws]
    for i in range(20):
        again = await connect(server, f"127.0.7.{i % 5 + 1}")
        await again.send("resume " + token)
        assert (await again.recv()).startswith("welcome " + token)
        places.append(again)
    await asyncio.sleep(0.3)
    open_now = sum(1 for p in places if p.open)
    assert open_now == 1, f"one token holds {open_now} places"
    others = [await good_phone(server, f"127.0.8.{i + 1}") for i in range(15)]
    for p in places + [o for o, _ in others]:
        await p.close()
    return "twenty returns of one token hold one place; fifteen more phones joined"


async def case_every_interface(_):
    # A server of its own, on every interface.
    server = Server("0.0.0.0")
    try:
        assert "0.0.0.0" not in server.join_address, server.join_address
        ws, _ = await good_phone(server)
        await ws.close()
    finally:
        server.finish()
    return f"0.0.0.0 means the local-network addresses: {server.join_address}"


async def case_keys_at_the_rate(server):
    ws, _ = await good_phone(server)
    before = len(server.keys())
    rng = random.Random(7)
    start = time.monotonic()
    sent = 80
    for k in range(sent):  # 20 a second on average, each up to 20 ms early or late
        delay = start + k / 20 + rng.uniform(-0.02, 0.02) - time.monotonic()
        if delay > 0:
            await asyncio.sleep(delay)
        await ws.send("key any")
    replies = [await asyncio.wait_for(ws.recv(), 5) for _ in range(sent)]
    assert replies.count("drop") == 0, f"{replies.count('drop')} of {sent} keys dropped"
    limit = time.monotonic() + 5
    while len(server.keys()) < before + sent and time.monotonic() < limit:
        await asyncio.sleep(0.01)
    assert len(server.keys()) == before + sent
    # A flood is still cut to the rate.
    for _ in range(200):
        await ws.send("key any")
    flood = [await asyncio.wait_for(ws.recv(), 5) for _ in range(200)]
    assert flood.count("ok") <= 3 + 20, flood.count("ok")
    await ws.close()
    return f"{sent} keys at 20 a second with jitter, none lost; a flood of 200 got {flood.count('ok')}"


def masked_frame(opcode, payload):
    mask = os.urandom(4)
    return bytes([0x80 | opcode, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


async def raw_socket(server, source):
    r, w = await asyncio.open_connection("127.0.0.1", server.port, local_addr=(source, 0))
    w.write((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             f"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: quafflin-remote\r\n"
             f"Origin: http://127.0.0.1:{server.port}\r\n\r\n").encode())
    head = await asyncio.wait_for(r.readuntil(b"\r\n\r\n"), 5)
    assert b" 101 " in head, head
    return r, w


async def close_frame(r):
    """The status of the server's close frame, or None when it hung up without one."""
    data = b""
    while True:
        chunk = await asyncio.wait_for(r.read(256), 5)
        if not chunk:
            return None
        data += chunk
        while len(data) >= 2:
            n = data[1] & 0x7F
            if len(data) < 2 + n:
                break
            if data[0] & 0x0F == 8:
                return int.from_bytes(data[2:4], "big") if n >= 2 else 1005
            data = data[2 + n:]


async def case_protocol_ends(server):
    got = {}
    # A peer may close only with a code RFC 6455 allows; the others are answered with 1002,
    # never echoed.
    for code in (5000, 65535, 2999, 4000):
        r, w = await raw_socket(server, "127.0.0.207")
        w.write(masked_frame(8, code.to_bytes(2, "big")))
        got[code] = await close_frame(r)
        w.close()
    r, w = await asyncio.open_connection("127.0.0.1", server.port)
    w.write(f"GET /nothing HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nConnection: close\r\n\r\n".encode())
    missing = (await asyncio.wait_for(r.read(), 5)).lower()
    w.close()
    assert got == {5000: 1002, 65535: 1002, 2999: 1002, 4000: 4000}, got
    assert missing.startswith(b"http/1.1 404"), missing[:40]
    for header in (b"content-security-policy:", b"x-content-type-options: nosniff", b"cache-control: no-store"):
        assert header in missing, (header, missing)
    ws, _ = await good_phone(server)
    await ws.close()
    return "close codes 5000, 65535, 2999: 1002, 4000 echoed; 404 with the security headers"


async def case_unmasked(server):
    async def unmasked(source, payload):
        """An unmasked text frame after a good handshake: what came back before the server hung up."""
        r, w = await raw_socket(server, source)
        w.write(bytes([0x81, len(payload)]) + payload)
        await w.drain()
        got = b""
        while True:
            chunk = await asyncio.wait_for(r.read(256), 5)
            if not chunk:
                break
            got += chunk
        w.close()
        return got

    # The right code, unmasked, from several connections at once while a good phone joins.
    attacks = asyncio.gather(*[unmasked(f"127.0.9.{i + 1}", f"join {CODE}".encode()) for i in range(8)])
    ws, _ = await good_phone(server)
    answers = await attacks
    for got in answers:
        # Only a close frame, 1002, and then the end: the frame never reached the sessions.
        assert got[:2] == b"\x88\x0a" and got[2:4] == (1002).to_bytes(2, "big"), got
        assert got[4:] == b"unmasked", got
    await ws.close()
    return f"{len(answers)} unmasked joins each answered with close 1002 and the end; a good phone joined"


CASES = [case_slots_held, case_many_addresses, case_slowloris, case_rebinding, case_tokens_forgotten,
         case_one_token_many_places, case_every_interface, case_keys_at_the_rate, case_protocol_ends,
         case_unmasked]


async def main():
    failures = 0
    for case in CASES:
        name = case.__name__[len("case_"):]
        if ONLY and name not in ONLY:
            continue
        server = Server() if case is not case_every_interface else None
        try:
            got = await asyncio.wait_for(case(server), 40)
            print(f"PASS {name}: {got}")
        except Exception as e:  # noqa: BLE001 - every failure is reported, then the next case runs
            failures += 1
            print(f"FAIL {name}: {type(e).__name__}: {e}")
        finally:
            if server:
                print(f"  {server.finish()}")
    return 1 if failures else 0


sys.exit(asyncio.run(main()))
