#!/usr/bin/env python3
"""make_host_corpus.py FOLDER FILES: a tree of FILES files for the host
benchmarks, 1 KiB to 2 MiB (sizes spread evenly on a log scale), 100 files
to a folder, with an EICAR test file in every hundredth, and their Windows
paths (Z:) listed in FOLDER/list.txt, one per line, in walk order."""
import os
import random
import sys

EICAR = rb"X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20260102)
    block = bytes(rng.getrandbits(8) for _ in range(1 << 16))
    tree = os.path.join(folder, "tree")
    paths = []
    for i in range(count):
        sub = os.path.join(tree, "d%03d" % (i // 100))
        os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, "f%05d.bin" % i)
        size = int(1024 * (2048 ** rng.random()))
        with open(path, "wb") as f:
            if i % 100 == 99:
                f.write(EICAR)
                continue
            start = rng.randrange(len(block))
            data = (block[start:] + block * (size // len(block) + 1))[:size]
            f.write(data)
        paths.append(path)
    with open(os.path.join(folder, "list.txt"), "w") as f:
        for p in sorted(paths):
            f.write("Z:" + p.replace("/", "\\") + "\n")


if __name__ == "__main__":
    main()
