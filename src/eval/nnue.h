// A learned evaluation for normal chess: 768 piece-square inputs per
// perspective (the square mirrored for black's), one clipped-ReLU hidden
// layer shared by both, the side to move's half first, one output.
//
// The first layer's sums live in a stack by ply. Each entry remembers the
// placement it was computed for; an evaluation brings the entry of its ply
// up to date from the parent's (or its own last) entry by the squares that
// changed since (the moved piece, a capture, a promotion, the castling rook,
// an en-passant pawn), or from scratch where more squares changed. Neither
// make_move nor unmake_move is involved, so the search and the quiescence
// search need no hook: the stack is right whatever path led to a node.
//
// Network file (little-endian):
//   0  "KNUE"          magic
//   4  uint32 format   NNUE_FORMAT
//   8  uint32 rule set Variant code (NORMAL)
//   12 uint32 inputs   768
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

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr int NNUE_FORMAT = 1;
constexpr int NNUE_REASON_SIZE = 160;
// Name of the normal-chess network in the data directory.
constexpr const char* NNUE_NORMAL_FILE = "normal.nnue";

// The "UseNNUE" option (1 by default).
extern int use_nnue;
// The modern profile is chosen (set by the search layer).
extern int nnue_profile;
// The network evaluates: option on, modern profile, network loaded. eval()
// reads it for normal chess.
extern int nnue_active;

// Loads the network of rule set v from path. On success it replaces the
// loaded one and 1 is returned; otherwise 0, the reason in why (which names
// the file) and the loaded network unchanged. After any call nnue_sync no
// longer looks for the default file.
int nnue_load(const char* path, Variant v, char* why);
// Whether a network is loaded.
int nnue_loaded();
// Forgets the loaded network.
void nnue_unload();

// Recomputes nnue_active. The first time the network is wanted and none is
// loaded, NNUE_NORMAL_FILE is read from the current directory; when that
// fails a line naming the file says so, and the hand-written evaluation
// stays in use.
void nnue_sync();

// While held, nnue_sync does not look for the default file; releasing
// the hold syncs.
void nnue_hold_loading(int hold);

// The network's score of the current position for the side to move (a
// network must be loaded).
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
