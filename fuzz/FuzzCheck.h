#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a crash for libFuzzer: say which one, then abort so
// that the input is saved as an artifact.
#define KTRB_FUZZ_CHECK(condition)                                                                \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
