extern "C" int fixture_answer() {
    return 42;
}

extern "C" {
int fixture_table[5] = {1, 2, 3, 4, 5};
}
