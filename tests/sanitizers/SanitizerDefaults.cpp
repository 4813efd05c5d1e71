// Settings that every sanitized program (the game, each test executable, the
// fuzz targets) reads at start, so that a run is judged the same way from the
// command line, from ctest and from the programs the tests start.

extern "C" {

// Abort on the first report, so that the run fails and the report is the last thing printed.
const char* __asan_default_options() { return "abort_on_error=1:detect_stack_use_after_return=1"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Memory that is not ours and is kept on purpose until exit.
const char* __lsan_default_suppressions() {
  return "";
}

}  // extern "C"
