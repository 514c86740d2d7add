#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The folder a fuzz target keeps its files in: the one ZELMARK_FUZZ_SCRATCH names (the brief run
// of scripts/fuzz.sh gives the same empty one every time, so that the target compares the same
// paths in every run), else a new one in the temporary folder.
namespace zelmark::fuzz {

inline std::filesystem::path targetScratchFolder(const std::string& prefix) {
    if (const char* given = std::getenv("ZELMARK_FUZZ_SCRATCH"); given && *given) {
        std::filesystem::create_directories(given);
        return given;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

}  // namespace zelmark::fuzz
