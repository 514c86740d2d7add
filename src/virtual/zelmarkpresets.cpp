/*
 * Names fixed device identities, each matching or missing one requirement of the carried image, so
 * a caller can pick one by name for the emulated device. presetNames() and presetIdentity() both
 * read the one static table.
 */
#include "zelmarkpresets.h"

namespace zelmark {

namespace {

struct Preset {
    std::string name;
    ZelmarkIdentity identity;
};

// Against the image this program carries (model 3098, submodel 1, updater 1.00 or newer, 1.05).
const std::vector<Preset>& presets() {
    static const std::vector<Preset> all = {
        {"fit", {3098, 4660, 104, 1, 100}},
        {"other-model", {3099, 4660, 104, 1, 100}},
        {"other-submodel", {3098, 4660, 104, 2, 100}},
        {"old-updater", {3098, 4660, 104, 1, 99}},
        {"corrupt", {3098, 4660, 26505, 1, 100}},
    };
    return all;
}

}  // namespace

const std::vector<std::string>& presetNames() {
    // The names are built once, in table order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Preset& p : presets()) {
            n.push_back(p.name);
        }
        return n;
    }();
    return names;
}

// Matching is exact and case-sensitive. An unknown name gives nullopt.
std::optional<ZelmarkIdentity> presetIdentity(std::string_view name) {
    for (const Preset& p : presets()) {
        if (p.name == name) {
            return p.identity;
        }
    }
    return std::nullopt;
}

}  // namespace zelmark
