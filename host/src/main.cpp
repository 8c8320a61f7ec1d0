#include <cstdio>

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("Fennik LNO: Encore %s\n", FENNIK_VERSION);
    return 0;
}
