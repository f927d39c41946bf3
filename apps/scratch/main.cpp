#include <cstdio>

int main() {
    std::puts("scratch: not built yet");
    return 0;
}
