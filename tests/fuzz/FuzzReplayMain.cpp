// The main of a fuzz target in the regular build: it feeds every seed of the target's corpus
// (the files of the folders, and the files, named on the command line) to
// LLVMFuzzerTestOneInput once, so that every test run builds each target and runs its seeds,
// where a broken check or a crash fails the test. `./dev fuzz` links libFuzzer's main instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> seedsOf(const std::filesystem::path& place)
{
    std::error_code error;
    if (!std::filesystem::is_directory(place, error))
        return {place};
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(place, error))
        if (entry.is_regular_file())
            seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end()); // the same order in every run
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& seed : seedsOf(argv[i])) {
            std::ifstream file(seed, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read the seed %s\n", seed.c_str());
                return 1;
            }
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
            std::fprintf(stderr, "seed %s (%zu bytes)\n", seed.c_str(), bytes.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    // A target without seeds would pass having checked nothing.
    if (replayed == 0) {
        std::fprintf(stderr, "no seeds to replay\n");
        return 1;
    }
    std::fprintf(stderr, "%d seeds replayed\n", replayed);
    return 0;
}
