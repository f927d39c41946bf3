#include <cstdio>

int main() {
    std::puts("scratch-cloud: not built yet");
    return 0;
}
