// Move generation. (stub)
#pragma once

extern int captures;
