#!/usr/bin/python3
"""Trains one of Kolvo's networks from self-play positions.

Usage:
  tools/train_nnue.py DATA.bin [DATA.bin ...] -o data/normal.nnue
        [--variant normal|crazyhouse|suicide|losers] [--hidden 256]
        [--epochs 8] [--batch 16384] [--lr 0.001] [--score-weight 0.75]
        [--seed 1] [--threads 5] [--max-positions N] [--check OTHER.bin ...]
  tools/train_nnue.py --fixture DIR      (the small test networks, see below)

DATA.bin holds the 32-byte records of kolvo_datagen (tools/datagen.cpp). The
target blends sigmoid(score / 400) (weight --score-weight) with the game's
result for the side to move (1 win, 0.5 draw, 0 loss); the loss is the mean
squared error of sigmoid(output) against it, the output being in units of
400 centipawns. Everything random (the shuffle, the initial weights, the
held-out positions) follows --seed, and torch runs on --threads threads, so
the same data and arguments give the same network.

The held-out positions come from the same games as the training ones, so
their loss also rewards remembering those games. --check names files of
other games (another generation's, say): the loss on up to 200 000 of their
positions is printed after each epoch too; it does not change the training.

--variant (normal by default) is the rule set the network is for: only the
records of that rule set are read (crazyhouse reads bughouse's too, suicide
giveaway's), and the header records it.

Shape: 768 piece-square inputs per perspective (own pieces first, the square
mirrored by rank for black), in crazyhouse 48 hand inputs more ("at least k
of this kind in hand", own hand first: pawns k = 1..8, then knights, bishops,
rooks, queens k = 1..4; file format 2), one hidden layer shared by both perspectives,
clipped to [0, 1], the side to move's half first, one output. Quantised for
the engine: feature weights and biases times QA (255) as int16, output
weights times QB (64) as int16, output bias times QA * QB as int32; the
file layout is described in src/eval/nnue.h. The float model is saved beside
the network (OUT.pt).

--fixture DIR writes DIR/fixture.nnue (16 hidden units, seeded weights) and
DIR/fixture_expected.txt: lines "FEN|score" with the score the engine must
compute for each FEN, by the same integer arithmetic; the same for the
crazyhouse network with hand inputs (fixture_crazyhouse.*), and the normal
fixture's weights marked for suicide and for losers (fixture_suicide.nnue,
fixture_losers.nnue).
"""
import argparse
import os
import struct
import sys
import time

import numpy as np

QA, QB, SCALE = 255, 64, 400
SQUARE_INPUTS = 768
HAND_INPUTS = 48
# The engine's rule-set codes, and the codes of the records each network reads.
RULES = {"crazyhouse": 0, "normal": 2, "suicide": 3, "losers": 4}
RECORD_RULES = {"crazyhouse": (0, 1), "normal": (2,), "suicide": (3,), "losers": (4,)}
FORMAT, FORMAT_HANDS = 1, 2
# Hand inputs: thresholds of pawn, knight, bishop, rook, queen and the offset
# of each kind's first one within a side's 24.
HAND_MAX = (8, 4, 4, 4, 4)
HAND_OFFSET = (0, 8, 12, 16, 20)
HAND_SIDE = 24
WEIGHT_CLIP = 1.98  # keeps the int16 accumulators and the int32 output sum in range

CHECK_POSITIONS = 200000

RECORD = np.dtype([("occ", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("flags", "u1"), ("hands", "u1", 5)])


def inputs_of(hands):
    return SQUARE_INPUTS + (HAND_INPUTS if hands else 0)


def hand_feature(colour, kind, k, persp):
    """The input "at least k + 1 of kind in colour's hand" seen from persp."""
    return SQUARE_INPUTS + (0 if colour == persp else HAND_SIDE) + HAND_OFFSET[kind] + k


def decode(recs, hands):
    """Feature lists (white's and black's perspective, padded with the index
    of the all-zero row), side to move (1 white), score and the result for
    the side to move."""
    pad = inputs_of(hands)
    n = len(recs)
    occ = np.unpackbits(np.ascontiguousarray(recs["occ"]).view(np.uint8).reshape(n, 8), axis=1, bitorder="little").astype(bool)
    nib = np.empty((n, 32), dtype=np.int16)
    nib[:, 0::2] = recs["pieces"] & 15
    nib[:, 1::2] = recs["pieces"] >> 4
    rows, sqs = np.nonzero(occ)
    slot = np.cumsum(occ, axis=1, dtype=np.int8)[rows, sqs].astype(np.int16) - 1
    keep = slot < 32
    rows, sqs, slot = rows[keep], sqs[keep], slot[keep]
    code = nib[rows, slot]
    colour, kind = code // 6, code % 6
    white = np.full((n, 32), pad, dtype=np.int16)
    black = np.full((n, 32), pad, dtype=np.int16)
    white[rows, slot] = colour * 384 + kind * 64 + sqs
    black[rows, slot] = (1 - colour) * 384 + kind * 64 + (sqs ^ 56)
    if hands:
        hn = np.empty((n, 10), dtype=np.int16)
        hn[:, 0::2] = recs["hands"] & 15
        hn[:, 1::2] = recs["hands"] >> 4
        cols_w, cols_b = [], []
        for c in range(2):
            for kd in range(5):
                for k in range(HAND_MAX[kd]):
                    on = hn[:, c * 5 + kd] > k
                    cols_w.append(np.where(on, hand_feature(c, kd, k, 0), pad).astype(np.int16))
                    cols_b.append(np.where(on, hand_feature(c, kd, k, 1), pad).astype(np.int16))
        # The active ones first, then as few padding columns as the fullest hand needs.
        hw = np.sort(np.stack(cols_w, axis=1), axis=1)
        hb = np.sort(np.stack(cols_b, axis=1), axis=1)
        width = max(1, int((hw < pad).sum(axis=1).max()))
        white = np.concatenate([white, hw[:, :width]], axis=1)
        black = np.concatenate([black, hb[:, :width]], axis=1)
    stm_white = (recs["flags"] & 1) == 0
    result_white = ((recs["flags"] >> 1) & 3).astype(np.float32) / 2
    result = np.where(stm_white, result_white, 1 - result_white).astype(np.float32)
    return white, black, stm_white, recs["score"].astype(np.float32), result


def fen_features(fen, hands=False):
    """The feature lists and side to move of a FEN (board, hands in brackets
    after the board, and side only)."""
    kinds = "pnbrqk"
    fields = fen.split()
    white, black = [], []
    placement, _, held = fields[0].partition("[")
    if hands:
        for c in range(2):
            for kd in range(5):
                letter = kinds[kd].upper() if c == 0 else kinds[kd]
                for k in range(min(held.count(letter), HAND_MAX[kd])):
                    white.append(hand_feature(c, kd, k, 0))
                    black.append(hand_feature(c, kd, k, 1))
    for r, row in enumerate(placement.split("/")):
        rank = 7 - r
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            if ch == "~":  # a promoted piece: the piece it stands for
                continue
            colour = 0 if ch.isupper() else 1
            kind = kinds.index(ch.lower())
            sq = rank * 8 + f
            white.append(colour * 384 + kind * 64 + sq)
            black.append((1 - colour) * 384 + kind * 64 + (sq ^ 56))
            f += 1
    return white, black, fields[1] == "w"


def quantise(ft_w, ft_b, out_w, out_b):
    """Integer weights as the engine holds them."""
    fw = np.round(ft_w * QA).astype(np.int16)
    fb = np.round(ft_b * QA).astype(np.int16)
    ow = np.round(out_w * QB).astype(np.int16)
    ob = int(np.round(out_b * QA * QB))
    return fw, fb, ow, ob


def int_score(q, white, black, stm_white):
    """The engine's integer score for the side to move."""
    fw, fb, ow, ob = q
    h = len(fb)
    acc_w = fb.astype(np.int64) + fw[white].astype(np.int64).sum(axis=0)
    acc_b = fb.astype(np.int64) + fw[black].astype(np.int64).sum(axis=0)
    us, them = (acc_w, acc_b) if stm_white else (acc_b, acc_w)
    s = int(np.dot(np.clip(us, 0, QA), ow[:h].astype(np.int64)) + np.dot(np.clip(them, 0, QA), ow[h:].astype(np.int64)))
    v = (s + ob) * SCALE
    d = QA * QB
    v = abs(v) // d * (1 if v >= 0 else -1)
    return max(-30000, min(30000, v))


def write_net(path, q, rules="normal"):
    fw, fb, ow, ob = q
    h = len(fb)
    hands = len(fw) > SQUARE_INPUTS
    body = bytearray(b"KNUE")
    body += struct.pack("<7I", FORMAT_HANDS if hands else FORMAT, RULES[rules], len(fw), h, QA, QB, SCALE)
    body += fw.astype("<i2").tobytes() + fb.astype("<i2").tobytes() + ow.astype("<i2").tobytes()
    body += struct.pack("<i", ob)
    check = 2166136261
    for b in body:
        check = ((check ^ b) * 16777619) & 0xFFFFFFFF
    body += struct.pack("<I", check)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(body)
    os.replace(tmp, path)


FIXTURE_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1 b - - 0 10",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
]


ZH_FIXTURE_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 4 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] b KQkq - 0 5",
    "r2qk2r/ppp2ppp/2n5/3pp3/1b6/2N2N2/PPP2PPP/R1BQK2R[BNPPPbnp] w KQkq - 0 9",
    "4k3/8/8/8/8/8/8/4K3[QRRBBNNPPPPPPPPPPqrrbbnnpppppppp] b - - 0 40",
    "r3k2r/8/8/8/8/8/8/R3K2R[PPPPPPPPPNq] w KQkq - 0 20",
    "2Q~k3/8/8/8/8/8/8/4K3[ppppppp] w - - 0 30",
]


def fixture_net(rng, inputs):
    h = 16
    ft_w = rng.uniform(-0.5, 0.5, size=(inputs, h))
    ft_b = rng.uniform(-0.2, 0.8, size=h)
    out_w = rng.uniform(-1.5, 1.5, size=2 * h)
    out_b = 0.1
    return quantise(ft_w, ft_b, out_w, out_b)


def write_expected(path, q, fens, hands, what):
    with open(path, "w") as f:
        f.write("# FEN|score: the integer score of %s (tools/train_nnue.py --fixture)\n" % what)
        for fen in fens:
            w, b, stm = fen_features(fen, hands)
            f.write("%s|%d\n" % (fen, int_score(q, w, b, stm)))


def make_fixture(out_dir, seed):
    os.makedirs(out_dir, exist_ok=True)
    q = fixture_net(np.random.default_rng(seed), SQUARE_INPUTS)
    write_net(os.path.join(out_dir, "fixture.nnue"), q)
    write_expected(os.path.join(out_dir, "fixture_expected.txt"), q, FIXTURE_FENS, False, "fixture.nnue")
    for rules in ("suicide", "losers"):
        write_net(os.path.join(out_dir, "fixture_%s.nnue" % rules), q, rules)
    zq = fixture_net(np.random.default_rng(seed + 1), SQUARE_INPUTS + HAND_INPUTS)
    write_net(os.path.join(out_dir, "fixture_crazyhouse.nnue"), zq, "crazyhouse")
    write_expected(os.path.join(out_dir, "fixture_crazyhouse_expected.txt"), zq, ZH_FIXTURE_FENS, True,
                   "fixture_crazyhouse.nnue")


def read_records(paths, variant):
    """The records of the files that belong to the variant's network."""
    recs = np.concatenate([np.fromfile(p, dtype=RECORD, count=os.path.getsize(p) // 32) for p in paths])
    return recs[np.isin((recs["flags"] >> 3) & 7, RECORD_RULES[variant])]


def blend(score, result, score_weight):
    return (score_weight / (1 + np.exp(-score / 400.0)) + (1 - score_weight) * result).astype(np.float32)


def train(args):
    import torch

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    t0 = time.time()
    recs = read_records(args.data, args.variant)
    hands = args.variant == "crazyhouse"
    inputs = inputs_of(hands)
    if args.max_positions and len(recs) > args.max_positions:
        recs = recs[rng.permutation(len(recs))[: args.max_positions]]
    white, black, stm, score, result = decode(recs, hands)
    del recs
    n = len(score)
    target = blend(score, result, args.score_weight)
    check = None
    if args.check:
        crecs = read_records(args.check, args.variant)
        if len(crecs) > CHECK_POSITIONS:
            crecs = crecs[np.random.default_rng(args.seed + 1).permutation(len(crecs))[:CHECK_POSITIONS]]
        cw, cb, cs, cscore, cresult = decode(crecs, hands)
        check = (cw, cb, cs, blend(cscore, cresult, args.score_weight))
        del crecs
    perm = rng.permutation(n)
    held = max(1, n // 100)
    val_idx, train_idx = perm[:held], perm[held:]
    print("%d positions (%d held out), read in %.0f s" % (n, held, time.time() - t0), flush=True)

    h = args.hidden
    ft = torch.nn.EmbeddingBag(inputs + 1, h, mode="sum", padding_idx=inputs)
    with torch.no_grad():
        ft.weight.uniform_(-0.05, 0.05)
        ft.weight[inputs].zero_()
    ft_b = torch.nn.Parameter(torch.zeros(h))
    out = torch.nn.Linear(2 * h, 1)
    with torch.no_grad():
        out.weight.uniform_(-0.05, 0.05)
        out.bias.zero_()
    params = list(ft.parameters()) + [ft_b] + list(out.parameters())
    opt = torch.optim.Adam(params, lr=args.lr)
    sched = torch.optim.lr_scheduler.CosineAnnealingLR(opt, T_max=args.epochs)

    def forward(idx, arrays):
        wa, ba, sa = arrays
        wi = torch.from_numpy(wa[idx].astype(np.int64))
        bi = torch.from_numpy(ba[idx].astype(np.int64))
        s = torch.from_numpy(sa[idx]).unsqueeze(1)
        aw = ft(wi) + ft_b
        ab = ft(bi) + ft_b
        us = torch.where(s, aw, ab)
        them = torch.where(s, ab, aw)
        x = torch.cat([us.clamp(0, 1), them.clamp(0, 1)], dim=1)
        return out(x).squeeze(1)

    def loss_of(idx, data=(white, black, stm, target)):
        y = torch.from_numpy(data[3][idx])
        return torch.mean((torch.sigmoid(forward(idx, data[:3])) - y) ** 2)

    def mean_loss(idx, data=(white, black, stm, target)):
        with torch.no_grad():
            return float(np.mean([loss_of(idx[k : k + 65536], data).item() for k in range(0, len(idx), 65536)]))

    for epoch in range(args.epochs):
        order = train_idx[rng.permutation(len(train_idx))]
        total, batches = 0.0, 0
        for k in range(0, len(order), args.batch):
            idx = order[k : k + args.batch]
            opt.zero_grad()
            loss = loss_of(idx)
            loss.backward()
            opt.step()
            with torch.no_grad():
                ft.weight.clamp_(-WEIGHT_CLIP, WEIGHT_CLIP)
                ft.weight[inputs].zero_()
                ft_b.clamp_(-WEIGHT_CLIP, WEIGHT_CLIP)
                out.weight.clamp_(-WEIGHT_CLIP, WEIGHT_CLIP)
            total += loss.item()
            batches += 1
        sched.step()
        val = mean_loss(val_idx)
        other = "  other games %.5f" % mean_loss(np.arange(len(check[3])), check) if check else ""
        print("epoch %d: train %.5f  held-out %.5f%s  (%.0f s)" % (epoch + 1, total / max(1, batches), val, other,
                                                                time.time() - t0), flush=True)

    fw = ft.weight.detach().numpy()[:inputs].astype(np.float64)
    q = quantise(fw, ft_b.detach().numpy().astype(np.float64), out.weight.detach().numpy()[0].astype(np.float64),
                 float(out.bias.item()))
    write_net(args.output, q, args.variant)
    torch.save({"ft": ft.state_dict(), "ft_b": ft_b.detach(), "out": out.state_dict(), "args": vars(args)},
               os.path.splitext(args.output)[0] + ".pt")
    print("wrote %s (%s, %d inputs, %d hidden) in %.0f s" % (args.output, args.variant, inputs, h, time.time() - t0),
          flush=True)


def main():
    ap = argparse.ArgumentParser(description="Train one of Kolvo's networks.")
    ap.add_argument("data", nargs="*")
    ap.add_argument("--variant", default="normal", choices=sorted(RULES))
    ap.add_argument("-o", "--output")
    ap.add_argument("--hidden", type=int, default=256)
    ap.add_argument("--epochs", type=int, default=8)
    ap.add_argument("--batch", type=int, default=16384)
    ap.add_argument("--lr", type=float, default=0.001)
    ap.add_argument("--score-weight", type=float, default=0.75)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=5)
    ap.add_argument("--max-positions", type=int, default=0)
    ap.add_argument("--check", nargs="+", default=[])
    ap.add_argument("--fixture")
    args = ap.parse_args()
    if args.fixture:
        make_fixture(args.fixture, args.seed)
        return 0
    if not args.data or not args.output:
        ap.error("give the data files and -o OUTPUT")
    if args.hidden < 8 or args.hidden > 512 or args.hidden % 8:
        ap.error("--hidden must be a multiple of 8 from 8 to 512")
    train(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
