# Sends four TUIO 1.1 cursor bundles with Python's liblo binding: cursor 1 appears, cursor 2
# joins, cursor 1 goes while 2 moves, then none is left.  Usage: tuio_sender.py udp|tcp PORT
# (over TCP liblo puts each packet's length before it, as TUIO over TCP wants).
import sys

import liblo

proto = {"udp": liblo.UDP, "tcp": liblo.TCP}[sys.argv[1]]
target = liblo.Address("127.0.0.1", int(sys.argv[2]), proto)


def bundle(fseq, alive, sets):
    b = liblo.Bundle()
    b.add(liblo.Message("/tuio/2Dcur", "alive", *alive))
    for s, x, y, dx, dy, m in sets:
        b.add(liblo.Message("/tuio/2Dcur", "set", s, *[("f", v) for v in (x, y, dx, dy, m)]))
    b.add(liblo.Message("/tuio/2Dcur", "fseq", fseq))
    liblo.send(target, b)


bundle(1, [1], [(1, 0.25, 0.5, 0.125, -0.5, 2.0)])
bundle(2, [1, 2], [(2, 0.75, 0.5, 0.0, 0.0, 0.0)])
bundle(3, [2], [(2, 0.5, 0.25, 0.0, 0.0, 0.0)])
bundle(4, [], [])
