// Move ordering and static exchange evaluation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "position/board.h"
#include "position/types.h"
#include "search/search.h"

// Marks a used or unscored move in the ordering scores.
constexpr int USED_SCORE = -1000000;
// Exchange value of a capture whose static exchange is not yet computed.
constexpr int SEE_PENDING = -2147483647 - 1;

// Scores every move of the list (and the exchange value of every capture);
// hash_move is the table move's index or -1. Clears following_pv and sets
// it again when the principal-variation move of this ply is in the list.
void order_moves(const Move* list, int* scores, int* exchange, int count, int hash_move);
// As order_moves, but outside the principal variation the exchange of a
// capture other than hash_move is left SEE_PENDING, its score an upper bound
// (an exchange never gains more than the captured piece), until
// resolve_exchange computes it. A MovePicker given the list and exchange
// values resolves them as needed and hands out the moves in the order
// order_moves would give; many are never resolved when a cutoff comes early.
void order_moves_deferred(const Move* list, int* scores, int* exchange, int count, int hash_move);
// Computes the pending exchange of move i and makes its score exact.
void resolve_exchange(const Move* list, int* scores, int* exchange, int i);

// Bonuses of the first, second and third killer move of the ply.
constexpr int KILLER1_BONUS = 10000, KILLER2_BONUS = 5000, KILLER3_BONUS = 2500;

// History and killer bonus of a move at this ply. The globals it needs are
// read once per list: the score stores through int pointers could alias
// them, so reading them per move would reload them every time.
class QuietBonus {
public:
    QuietBonus() : depth_(iter_depth), k1_(killer1[ply]), k2_(killer2[ply]), k3_(killer3[ply]) {}

    int operator()(const Move& m) const { return history(m) + killer(m); }

private:
    int history(const Move& m) const {
        if (depth_ >= 32 || depth_ < 0) return 0;
        return static_cast<int>(static_cast<unsigned>(history_table[m.from][m.target]) >> depth_);
    }
    int killer(const Move& m) const {
        if (same_move(m, k1_)) return KILLER1_BONUS;
        if (same_move(m, k2_)) return KILLER2_BONUS;
        if (same_move(m, k3_)) return KILLER3_BONUS;
        return 0;
    }

    const int depth_;
    const Move k1_, k2_, k3_;
};

// Ordering in two stages, outside the principal variation: the captures
// and the table move scored as order_moves_deferred scores them, every other
// move QUIET_WAITING; order_quiets later gives those their scores. A capture
// scored at least GOOD_CAPTURE_SCORE (a pending one's bound included) comes
// before any move order_quiets scores. Returns the number of captures
// other than the table move, their indices into captures in list order.
constexpr int QUIET_WAITING = USED_SCORE + 1;
constexpr int GOOD_CAPTURE_SCORE = 49950;
int order_captures_deferred(const Move* list, int* scores, int* exchange, int count, int hash_move, int* captures);
// The same for moves start .. end - 1 of a list generated in stages, the
// table move (when given) already tried: a copy of it is marked USED_SCORE.
// Appends the captures' indices to captures[n ..] and returns the new n.
int order_captures_deferred(const Move* list, int* scores, int* exchange, int start, int end, const Move* table,
                            int* captures, int n);

// Scores the moves left QUIET_WAITING as order_moves_deferred would, each
// raised by extra(move) too.
template <class Extra>
void order_quiets(const Move* list, int* scores, int count, Extra&& extra) {
    const QuietBonus bonus;
    for (int i = 0; i < count; i++)
        if (scores[i] == QUIET_WAITING) scores[i] = bonus(list[i]) + extra(list[i]);
}

// Static exchange value of the capture on target by the piece on from,
// colour being the capturing side.
int see(int colour, int target, int from);

// Takes the highest-scored remaining move (the earliest on equal scores),
// marks it used and returns its index; -1 when none is left.
inline int select_next(int* scores, int count) {
    int best = -1;
    int best_score = USED_SCORE;
    for (int i = 0; i < count; i++) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    if (best >= 0) scores[best] = USED_SCORE;
    return best;
}

// Hands out the moves of a scored list in the order repeated select_next
// calls would (decreasing score, the earliest of equal scores first),
// marking each used. The first few come by selection, so that an early
// cutoff costs no sorting; the rest are sorted once.
class MovePicker {
public:
    MovePicker(int* scores, int count) : scores_(scores), count_(count) {}
    // For scores from order_moves_deferred. With by_sort the moves left
    // after the first picks are sorted by std::sort rather than by insertion
    // (the same order, as no two keys are equal; fewer steps on long lists).
    MovePicker(int* scores, int count, const Move* list, int* exchange, bool by_sort = false)
        : scores_(scores), count_(count), list_(list), exchange_(exchange), by_sort_(by_sort) {}

    int next() {
        if (taken_ < LAZY_PICKS) {
            taken_++;
            if (!exchange_) return select_next(scores_, count_);
            // A pending score bounds the exact one from above: the best
            // exact score is the highest once the best is exact.
            for (;;) {
                const int i = best_unused();
                if (i < 0 || exchange_[i] != SEE_PENDING) {
                    if (i >= 0) scores_[i] = USED_SCORE;
                    return i;
                }
                resolve_exchange(list_, scores_, exchange_, i);
            }
        }
        if (left_ < 0) sort_rest();
        if (pos_ >= left_) return -1;
        const int i = INDEX_MASK - static_cast<int>(keys_[++pos_] & INDEX_MASK);
        scores_[i] = USED_SCORE;
        return i;
    }

    // Marks used the moves left that pred(index) picks, before or after the
    // rest is sorted, so that next() never hands them out; returns how many.
    template <class Pred>
    int drop_if(Pred&& pred) {
        int n = 0;
        if (left_ < 0) {
            for (int i = 0; i < count_; i++)
                if (scores_[i] > USED_SCORE && pred(i)) {
                    scores_[i] = USED_SCORE;
                    n++;
                }
            return n;
        }
        int kept = pos_;
        for (int r = pos_ + 1; r <= left_; r++) {
            const int i = INDEX_MASK - static_cast<int>(keys_[r] & INDEX_MASK);
            if (pred(i)) {
                scores_[i] = USED_SCORE;
                n++;
            } else {
                keys_[++kept] = keys_[r];
            }
        }
        left_ = kept;
        return n;
    }

    // The move the next call will hand out when that is already settled
    // (past the first picks, once the rest is sorted), else -1.
    int peek() const {
        return left_ >= 0 && pos_ < left_ ? INDEX_MASK - static_cast<int>(keys_[pos_ + 1] & INDEX_MASK) : -1;
    }

private:
    static constexpr int LAZY_PICKS = 3;

    // The earliest of the highest scores above USED_SCORE, or -1.
    int best_unused() const {
        int best = -1;
        int best_score = USED_SCORE;
#pragma GCC unroll 4
        for (int i = 0; i < count_; i++) {
            if (scores_[i] > best_score) {
                best_score = scores_[i];
                best = i;
            }
        }
        return best;
    }

    // Sorts the moves left, their pending exchanges resolved first. A key
    // holds the score above the complemented index, so that keys order as
    // the moves do (an earlier move first on equal scores) and an insertion
    // compares keys without going through the scores; keys_[0] is a
    // sentinel above every key.
    void sort_rest() {
        keys_[0] = INT64_MAX;
        int n = 0;
        for (int i = 0; i < count_; i++) {
            if (scores_[i] <= USED_SCORE) continue;
            if (exchange_ && exchange_[i] == SEE_PENDING) resolve_exchange(list_, scores_, exchange_, i);
            const int64_t key = int64_t{scores_[i]} * (INDEX_MASK + 1) + (INDEX_MASK - i);
            int j = ++n;
            if (by_sort_) {
                keys_[j] = key;
                continue;
            }
            for (; keys_[j - 1] < key; j--) keys_[j] = keys_[j - 1];
            keys_[j] = key;
        }
        if (by_sort_) std::sort(keys_ + 1, keys_ + n + 1, std::greater<int64_t>());
        left_ = n;
    }

    int* scores_;
    int count_;
    const Move* list_ = nullptr;
    int* exchange_ = nullptr;
    bool by_sort_ = false;
    int taken_ = 0;
    int left_ = -1;
    int pos_ = 0;
    static constexpr int INDEX_MASK = 0xFFFF;
    static_assert(MAX_MOVES <= INDEX_MASK + 1, "move indices fit below the score in a key");
    int64_t keys_[MAX_MOVES + 1];
};
