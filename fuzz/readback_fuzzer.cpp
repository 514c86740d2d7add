// Every file the program reads back, with whatever it may hold. Today that is the scratch file
// version.tmp, which the window's information query writes and reads the record back from: the
// query must come to the verdict the file's bytes say, or to "Read beyond end of file".
//
// Input: a byte that chooses the file, then its contents. A reader of a new file (the update
// records, the remembered settings) becomes one more row of Files, with its seeds in
// fuzz/corpus/readback/ beginning with its row's number.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "replyquery.h"

using namespace zelmark;
using namespace zelmark::fuzz;

namespace {

std::filesystem::path& scratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

// version.tmp: the device's reply as the capture wrote it, read back by the query.
void readScratchReply(const std::vector<std::uint8_t>& contents) {
    FileReplyStore store((scratchFolder() / "version.tmp").string());
    if (queryVerdict(contents, {}, store) != verdictOfBytes(contents)) {
        std::abort();
    }
}

struct File {
    const char* name;
    void (*readBack)(const std::vector<std::uint8_t>& contents);
};

constexpr File Files[] = {
    {"version.tmp", readScratchReply},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zelmark-fuzz-files-XXXXXX").string();
    scratchFolder() = ::mkdtemp(pattern.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) {
        return 0;
    }
    const File& file = Files[data[0] % std::size(Files)];
    file.readBack(std::vector<std::uint8_t>(data + 1, data + size));
    return 0;
}
