// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target on saved inputs without libFuzzer, so builds with any compiler replay the
// seed corpus and the regressions. Arguments are files or folders of files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Supplies the main that libFuzzer would otherwise bring, linked with one target that defines this
// entry point. Each argument becomes a list of files, and each file is read whole and handed to
// the target in the same process, so state the target keeps carries over between inputs. The
// target's return value is ignored: a broken invariant aborts the run, leaving later inputs
// unplayed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The iterators read the stream's buffer directly and leave its state alone; a failed open
    // sets failbit without eofbit and ends the run here.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        std::exit(2);
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else {
            files.push_back(arg);
        }
        // Directory order is unspecified; sorting makes runs repeatable within each argument.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            Replay(file);
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    // An empty folder also ends here, so a replay that tested nothing does not pass.
    if (replayed == 0) {
        std::fprintf(stderr, "replay: no input given\n");
        return 2;
    }
    return 0;
}
