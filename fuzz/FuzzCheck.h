// A failed property in a fuzz target must stop the run with a crash that libFuzzer reports
// (and keeps the input as one). Shared by the targets of every area.
#pragma once

#include <cstdio>
#include <cstdlib>

// Variadic so that a condition with template commas needs no extra parentheses.
#define FUZZ_CHECK(...)                                                                  \
  do {                                                                                   \
    if (!(__VA_ARGS__)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #__VA_ARGS__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
