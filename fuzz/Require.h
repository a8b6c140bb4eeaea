#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise: says which one, then aborts, so that libFuzzer keeps the input.
#define QUILLORY_REQUIRE(condition)                                                      \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (false)
