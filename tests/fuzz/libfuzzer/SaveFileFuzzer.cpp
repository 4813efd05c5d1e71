// libFuzzer entry: clang++ -fsanitize=fuzzer (configure with -DBRASSWICK_FUZZ=ON).
#include "targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bw::fuzz::saveFile(data, size); }
