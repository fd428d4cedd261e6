// Positioned reads and writes, sizes and advisory locks on open streams.
// These bypass the stream's buffer: a file handled with them must not also
// be read or written through the stream's own calls.
#pragma once

#include <cstddef>
#include <cstdio>

// Size of the file in bytes, or -1 when it cannot be found.
long file_size(FILE* f);
// Read or write exactly n bytes at offset; 1 on success, 0 otherwise.
int read_at(FILE* f, long offset, void* buf, size_t n);
int write_at(FILE* f, long offset, const void* buf, size_t n);
// Whole-file advisory lock shared with other processes that lock the same
// file (each open of the file is a holder of its own): exclusive for
// writers, shared for readers. Waits for the lock; 0 when locks are not
// available on this file (the caller goes on without).
int lock_file(FILE* f, int exclusive);
void unlock_file(FILE* f);
void sleep_ms(int ms);
