/* A tiny native library that the client loads by folder and name in the library-loading tests. */
#include <stdint.h>

int32_t hprobe_twice(int32_t value) { return value * 2; }
