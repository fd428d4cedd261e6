// Memory for the large hashed tables.
#pragma once

#include <cstddef>

// A zeroed block of bytes for a large hashed table (released with free), on
// huge pages where the system offers them, as probes hit it at random;
// aligned to a 64-byte cache line; nullptr when memory runs out.
void* alloc_table_block(size_t bytes);
