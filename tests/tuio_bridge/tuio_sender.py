# Sends four TUIO cursor bundles with Python's liblo binding: cursor 1 appears, cursor 2 joins,
# cursor 1 goes while 2 moves, then none is left.  Usage: tuio_sender.py udp|tcp PORT [1.1|2.0]
# (over TCP liblo puts each packet's length before it, as TUIO over TCP wants). TUIO 2.0 sends
# pointers, from the source "python:0@127.0.0.1".
import sys

import liblo

proto = {"udp": liblo.UDP, "tcp": liblo.TCP}[sys.argv[1]]
target = liblo.Address("127.0.0.1", int(sys.argv[2]), proto)
tuio2 = len(sys.argv) > 3 and sys.argv[3] == "2.0"


def floats(*values):
    return [("f", v) for v in values]


def bundle(fseq, alive, sets):
    b = liblo.Bundle()
    if tuio2:
        b.add(liblo.Message("/tuio2/frm", fseq, ("t", 0.0), (640 << 16) | 480, "python:0@127.0.0.1"))
        for s, x, y, dx, dy, m in sets:
            # s_id tu_id c_id x y angle shear radius press X Y P m p
            b.add(liblo.Message("/tuio2/ptr", s, 0, 0, *floats(x, y, 0, 0, 0, 1, dx, dy, 0, m, 0)))
        b.add(liblo.Message("/tuio2/alv", *alive))
    else:
        b.add(liblo.Message("/tuio/2Dcur", "alive", *alive))
        for s, x, y, dx, dy, m in sets:
            b.add(liblo.Message("/tuio/2Dcur", "set", s, *floats(x, y, dx, dy, m)))
        b.add(liblo.Message("/tuio/2Dcur", "fseq", fseq))
    liblo.send(target, b)


bundle(1, [1], [(1, 0.25, 0.5, 0.125, -0.5, 2.0)])
bundle(2, [1, 2], [(2, 0.75, 0.5, 0.0, 0.0, 0.0)])
bundle(3, [2], [(2, 0.5, 0.25, 0.0, 0.0, 0.0)])
bundle(4, [], [])
