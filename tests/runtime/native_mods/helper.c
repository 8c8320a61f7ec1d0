// A library a native mod depends on, found beside it.
int helper_offset(void) {
    return 1000;
}
