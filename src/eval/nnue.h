// A learned evaluation, one network per rule set (normal chess; crazyhouse,
// whose network bughouse shares; suicide, giveaway sharing it; losers): 768
// piece-square inputs per perspective (the square mirrored for black's), in
// crazyhouse 48 hand inputs more, one clipped-ReLU hidden layer shared by
// both perspectives, the side to move's half first, one output.
//
// Hand inputs (format 2): for the perspective's own hand, then the other
// colour's, "at least k of this kind in hand" for pawns k = 1..8, knights,
// bishops, rooks and queens k = 1..4 (inputs 768 + side * 24 + offset of the
// kind + k - 1, offsets 0, 8, 12, 16, 20).
//
// The first layer's sums live in a stack by ply. Each entry remembers the
// placement it was computed for; an evaluation brings the entry of its ply
// up to date from the parent's (or its own last) entry by the squares that
// changed since (the moved piece, a capture, a promotion, the castling rook,
// an en-passant pawn) and the hand counts that changed (a drop, a capture
// into the hand, a promoted piece returning as a pawn), or from scratch
// where more changed. Neither
// make_move nor unmake_move is involved, so the search and the quiescence
// search need no hook: the stack is right whatever path led to a node.
//
// Network file (little-endian):
//   0  "KNUE"          magic
//   4  uint32 format   1 (piece-square inputs) or 2 (and hand inputs)
//   8  uint32 rule set Variant code (NORMAL, CRAZYHOUSE, SUICIDE, LOSERS)
//   12 uint32 inputs   768 (format 1) or 816 (format 2)
//   16 uint32 hidden   8..NNUE_MAX_HIDDEN, a multiple of 8
//   20 uint32 qa       first-layer scale (the clip ceiling)
//   24 uint32 qb       output-layer scale
//   28 uint32 scale    centipawns per unit of the float output
//   32 int16 feature weights [inputs][hidden], int16 biases [hidden],
//      int16 output weights [2 * hidden] (side to move's half first),
//      int32 output bias (scaled by qa * qb)
//   end uint32 FNV-1a checksum of every byte before it
// Score = (sum of clip(acc, 0, qa) * weight + bias) * scale / (qa * qb),
// rounded toward zero, for the side to move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "position/types.h"

constexpr int NNUE_SQUARE_INPUTS = 768;
constexpr int NNUE_HAND_INPUTS = 48;
constexpr int NNUE_MAX_INPUTS = NNUE_SQUARE_INPUTS + NNUE_HAND_INPUTS;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr int NNUE_FORMAT = 1;       // piece-square inputs only
constexpr int NNUE_FORMAT_HANDS = 2;  // and hand inputs
constexpr int NNUE_REASON_SIZE = 160;
// Name of the normal-chess network in the data directory.
constexpr const char* NNUE_NORMAL_FILE = "normal.nnue";
// Networks kept at once: normal, crazyhouse (and bughouse), suicide, losers.
constexpr int NNUE_SLOTS = 4;

// The slot of rule set v's network.
constexpr int nnue_slot(Variant v) {
    return v == NORMAL ? 0 : v == SUICIDE ? 2 : v == LOSERS ? 3 : 1;
}
// The rule set a slot's file is made for, and the file's name.
Variant nnue_slot_variant(int slot);
const char* nnue_file_name(int slot);

// The "UseNNUE" option (1 by default).
extern int use_nnue;
// The modern profile is chosen (set by the search layer).
extern int nnue_profile;
// The networks are wanted: option on, modern profile. eval() reads it and
// then asks nnue_ready for the rule set's network.
extern int nnue_active;
// Per slot: 1 loaded, -1 refused or not to be looked for, 0 not tried yet.
extern int nnue_state[NNUE_SLOTS];

// Loads the network of rule set v from path. On success it replaces the
// loaded one of v's slot and 1 is returned; otherwise 0, the reason in why
// (which names the file) and the loaded network unchanged. After any call
// the slot's default file is no longer looked for.
int nnue_load(const char* path, Variant v, char* why);
// Whether rule set v's network is loaded.
int nnue_loaded(Variant v = NORMAL);
// Forgets every loaded network (their files are not looked for again).
void nnue_unload();
// Forgets rule set v's network: its file is looked for again on first use.
void nnue_forget(Variant v);

// The first time rule set v's network is wanted: its file (nnue_file_name)
// is read from the current directory; when that fails a line naming the file
// says so, and the hand-written evaluation stays in use for that rule set.
// Returns whether the network is loaded.
int nnue_first_use(Variant v);
// Whether rule set v's network evaluates (loaded on first use).
inline int nnue_ready(Variant v) {
    const int s = nnue_state[nnue_slot(v)];
    return s > 0 ? 1 : s < 0 ? 0 : nnue_first_use(v);
}

// Recomputes nnue_active, and when the networks are wanted loads the network
// of the rule set in force on first use.
void nnue_sync();

// While held, no default file is looked for; releasing the hold syncs.
void nnue_hold_loading(int hold);

// The score of the current position for the side to move by the network of
// the rule set in force (which must be loaded).
int nnue_evaluate();
// The same score from a full refresh, leaving the stack untouched.
int nnue_evaluate_fresh();
// 1 when the current ply's accumulator equals a full refresh of the
// position (call after nnue_evaluate).
int nnue_accumulator_is_fresh();
// Marks every stack entry stale.
void nnue_reset_stack();
// "avx2" or "generic": the kernels in use.
const char* nnue_kernel_name();
// Chooses the fastest kernels the processor runs (the start-up choice), or
// with allow_fast 0 the generic ones.
void nnue_choose_kernels(int allow_fast);
