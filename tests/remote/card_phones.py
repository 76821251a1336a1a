#!/usr/bin/python3
"""Phones for the joining card's window test: two join and choose players 2 (named Anna) and 3; the second
leaves, and the card shows it away; then it comes back with its session and keeps number 3.
Each step waits for a line on standard input (the test's go-ahead after it has looked).
  card_phones.py ADDRESS CODE     (ADDRESS as http://10.77.0.5:8765/)"""
import asyncio
import sys

import websockets

ADDRESS, CODE = sys.argv[1].rstrip("/"), sys.argv[2]


async def phone():
    return await websockets.connect("ws" + ADDRESS[4:] + "/", subprotocols=["quafflin-remote"],
                                    origin=ADDRESS)


async def ask(ws, text, want):
    """Sends text and gives the answer, past what the game tells every phone meanwhile."""
    await ws.send(text)
    while True:
        reply = await ws.recv()
        if reply.split(" ")[0] not in ("tell", "tally", "recap"):
            break
    assert reply.startswith(want), f"{text}: {reply}"
    return reply


def step(name):
    print(name, flush=True)
    sys.stdin.readline()


async def main():
    a = await phone()
    await ask(a, "join " + CODE, "welcome ")
    await ask(a, "player 2", "player 2")
    await ask(a, "name Anna", "player 2 Anna")
    b = await phone()
    token = (await ask(b, "join " + CODE, "welcome ")).split()[1]
    await ask(b, "player 3", "player 3")
    step("joined")
    await b.close()
    step("away")
    b = await phone()
    reply = await ask(b, "resume " + token, "welcome ")
    assert reply.split()[2] == "3", f"came back as {reply}"
    step("back")
    await a.close()
    await b.close()
    print("done", flush=True)


asyncio.run(main())
