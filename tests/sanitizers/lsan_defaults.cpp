// Linked into every program of a sanitizer build, so children that tests start
// with their own environment get the same suppressions as the tests.
extern "C" const char* __lsan_default_suppressions() {
  // OpenSSL's per-thread state is freed only when a thread ends; the runtime's
  // worker threads are still alive at exit.
  return "leak:libcrypto.so\n";
}

// Keep stderr as the program writes it: tests compare it.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
