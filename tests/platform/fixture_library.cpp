extern "C" int fixture_answer() {
    return 42;
}
