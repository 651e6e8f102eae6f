// What the fuzz targets share: a property that fails stops the run with the input kept.
#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a finding, as a crash is: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
