// Settings that every sanitized program (the game, each test executable, the
// fuzz targets) reads at start, so that a run is judged the same way from the
// command line, from ctest and from the programs the tests start.

extern "C" {

// Abort on the first report, so that the run fails and the report is the last thing printed.
// The leak check's walk over the thread-local blocks of libraries loaded at
// run time (Mesa's) misreads glibc's list on some builds of a program and
// crashes at exit ("DTLS 11 at 0x000000001ccc-0x001800002dce", then "Tracer
// caught signal 11"), whatever the program did. Those blocks are left out of
// the walk; no block of the suite is held from them alone, or it would be
// reported as lost.
const char* __asan_default_options() {
  return "abort_on_error=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// No leak is suppressed. Mesa's GL driver keeps 240 bytes (three blocks)
// reachable from its own globals until exit, but it is unloaded before the
// leak check runs: its globals are gone, the blocks look lost and their stacks
// point into an unmapped "<unknown module>", which no suppression can name.
// Sanitized programs therefore never unmap a shared library: the check still
// scans the driver's globals, sees the blocks held, and any leak it reports
// has a readable stack.
int dlclose(void*) { return 0; }

}  // extern "C"
