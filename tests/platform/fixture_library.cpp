extern "C" int fixture_answer() {
    return 42;
}

extern "C" {
int fixture_table[5] = {1, 2, 3, 4, 5};
}

// Reads through its argument from a function the library does not export,
// so that only the library's own symbol table names the frame.
__attribute__((visibility("hidden"), noinline)) int fixture_read_inside(const volatile int* address) {
    return *address;
}

extern "C" __attribute__((noinline)) int fixture_read(const volatile int* address) {
    return fixture_read_inside(address) * 3 + 1;
}
