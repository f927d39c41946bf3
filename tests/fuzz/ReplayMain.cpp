// Runs a fuzz harness over saved inputs, without libFuzzer, so every build
// replays the corpus as an ordinary test. Arguments: files or folders.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Reads the whole file in binary mode, so no byte is translated on the way. The harness's return
// value is ignored: a broken check aborts the process, which ends the run at the input that broke
// it.
void Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path());
            // The folder listing is complete before the first replay, and only its direct entries
            // are taken.
            for (const auto& file : files) Replay(file), ++count;
        } else if (std::filesystem::exists(path)) {
            Replay(path), ++count;
        } else {
            std::fprintf(stderr, "replay: no such input: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    // A run that replayed nothing fails, so an empty corpus folder or a call without arguments
    // cannot pass as a test.
    return count > 0 ? 0 : 1;
}
