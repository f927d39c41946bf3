#include <cstdio>

int main() {
    std::puts("scratch-sim: not built yet");
    return 0;
}
