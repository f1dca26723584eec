#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/: via_path texts, and engine cases
in the byte encoding that engine_input.h describes.  Run it again after
changing a seed or the encoding; the files it writes are committed."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

EXTREME_IDS = [-2**31, -2**31 + 1, 2**31 - 1, 2**31 - 2, 1 << 30, -(1 << 30), 65536, 1000000]
# Special doubles that have their own selector (engine_input.cpp, kSpecialDoubles).
SPECIALS = {"nan": 0x80, "inf": 0x82, "-inf": 0x83, "-0": 0x84, "1e15": 0x88, "-1e15": 0x8a,
            "max": 0x8d, "denorm": 0x90, "below1": 0x95}


def enc_id(v):
    if 0 <= v < 32:
        return bytes([v])
    if -32 <= v <= -1:
        return bytes([0xa0 + (-1 - v)])
    if v in EXTREME_IDS:
        return bytes([0xc0 + EXTREME_IDS.index(v)])
    return bytes([0xe0]) + struct.pack("<i", v)


def enc_num(x):
    if isinstance(x, str):
        return bytes([SPECIALS[x]])
    if float(x).is_integer() and 0 <= x < 16 and not math.copysign(1, x) < 0:
        return bytes([int(x)])
    if float(x).is_integer() and -8 <= x <= -1:
        return bytes([0x60 + int(-x) - 1])
    if float(x * 16).is_integer() and 0 <= x * 16 < 32:
        return bytes([0xa0 + int(x * 16)])
    return bytes([0xc0]) + struct.pack("<d", x)


def engine_case(edges, restrictions=(), vertex=None, edge=None, budget=0, exact=False):
    """vertex=(start, end) or edge=(start edge, start pos, end edge, end pos);
    budget is the index into kInterruptBudgets; exact turns on the exact
    via-chain search."""
    flags = (1 if edge else 0) | (budget << 3) | (32 if exact else 0)
    out = bytes([flags, len(edges), len(restrictions)])
    if edge:
        out += enc_id(edge[0]) + enc_num(edge[1]) + enc_id(edge[2]) + enc_num(edge[3])
    else:
        out += enc_id(vertex[0]) + enc_id(vertex[1])
    for (i, s, t, c, r) in edges:
        out += enc_id(i) + enc_id(s) + enc_id(t) + enc_num(c) + enc_num(r)
    for (target, cost, via) in restrictions:
        out += enc_id(target) + enc_num(cost) + bytes([len(via)])
        for v in via:
            out += enc_id(v)
    return out


LINE = [(1, 1, 2, 1, 1), (2, 2, 3, 1, 1), (3, 3, 4, 1, 1)]
FORK = [(1, 1, 2, 1, -1), (2, 2, 3, 1, -1), (3, 2, 4, 2, -1), (4, 4, 3, 2, -1), (5, 3, 5, 1, 1)]
TRIANGLE = [(1, 1, 2, 1, 1), (2, 2, 3, 1, 1), (3, 3, 1, 1, 1), (4, 5, 6, 1, 1)]

ENGINE_SEEDS = {
    "vertex_line": engine_case(LINE, vertex=(1, 4)),
    "vertex_turn_rule": engine_case(FORK, [(2, 100, [1])], vertex=(1, 5)),
    "vertex_rule_chain": engine_case(FORK, [(5, 50, [2, 1]), (5, 7, [4, 3]), (3, 1, [])], vertex=(1, 5)),
    # Negative rule costs around a cycle that never reaches the end: only
    # the interrupt check ends this search.
    "vertex_negative_cycle": engine_case(TRIANGLE, [(2, -5, [1]), (3, -5, [2]), (1, -5, [3])],
                                         vertex=(1, 5)),
    "vertex_special_costs": engine_case(
        [(1, 1, 2, "nan", 2), (2, 1, 2, "-0", "inf"), (3, 2, 2, 0, 1), (1, 7, 8, 1, 1),
         (4, 2, 3, 3, "-inf"), (5, 3, 4, "below1", "denorm"), (6, 2, 4, "max", "1e15")],
        [(4, "nan", [3]), (5, "-inf", [4, 3])], vertex=(1, 4)),
    "vertex_wide_ids": engine_case(
        [(-2**31, 1 << 30, -(1 << 30), 1, 1), (2**31 - 1, -(1 << 30), 1000000, 1, 1),
         (65536, 1000000, 1 << 30, 3, -1)],
        [(2**31 - 1, 1, [-2**31]), (65536, 2, [2**31 - 1, -2**31])], vertex=(1 << 30, 1 << 30)),
    "vertex_stop_in_build": engine_case(LINE, vertex=(1, 4), budget=1),
    "edge_inside_edges": engine_case(LINE + [(4, 2, 4, 8, 4)], [(3, 1, [1])], edge=(1, 0.25, 3, 0.5)),
    "edge_same_edge_round": engine_case([(1, 1, 2, 8, -1), (2, 2, 1, 1, -1)], edge=(1, 0.75, 1, 0.25)),
    "edge_same_edge_direct": engine_case([(1, 1, 2, 8, 4)], edge=(1, 0.25, 1, 0.75)),
    "edge_end_nodes": engine_case(LINE, [(3, 2, [2, 1])], edge=(1, 0, 3, 1)),
    "edge_odd_positions": engine_case(LINE, edge=(1, "nan", 3, 1.5)),
    "edge_rule_from_start": engine_case([(1, 1, 2, 10, -1), (2, 2, 3, 1, -1), (3, 3, 4, 1, -1)],
                                        [(2, 100, [1]), (3, 4, [2, 1])], edge=(1, 0.5, 3, 0.5)),
    "edge_unknown_end": engine_case(LINE, edge=(1, 0.5, 9, 0.5)),
    "vertex_exact_chains": engine_case(FORK, [(5, 50, [2, 1]), (5, 7, [4, 3, 1]), (4, 1e15, [3, 2])],
                                       vertex=(1, 5), exact=True),
    "edge_exact_chain_from_start": engine_case([(1, 1, 2, 10, -1), (2, 2, 3, 1, -1), (3, 3, 4, 1, -1)],
                                               [(3, 4, [2, 1]), (2, 1, [1])], edge=(1, 0.5, 3, 0.5),
                                               exact=True),
}

VIA_PATH_SEEDS = {
    "pair": "3,4",
    "empty_item": "1, 2,,3",
    "empty": "",
    "only_delimiters": " ,, ,",
    "seven_items": "1 2 3 4 5 6 7",
    "letters": "a,5",
    "digits_then_letters": "12abc",
    "negative": "-2,7",
    "range_ends": "2147483647,-2147483648",
    "too_big": "1,2147483648",
    "too_small": "-2147483649",
    "signs_and_space": "+7,\t-0, -x,\n9",
    "long_digits": "99999999999999999999999,1",
    "sixth_too_big": "1,2,3,4,5,99999999999",
}


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def main():
    for name, data in ENGINE_SEEDS.items():
        write(os.path.join(HERE, "corpus", "fuzz_engine"), name, data)
    for name, text in VIA_PATH_SEEDS.items():
        write(os.path.join(HERE, "corpus", "fuzz_via_path"), name, text.encode())


if __name__ == "__main__":
    main()
