// Feeds one content file of arbitrary bytes to the loader, the other files being the real ones: every input
// must end as content or as a ContentError, never as a crash, a hang or another exception.
#include "content/ContentError.h"
#include "content/GameContent.h"
#include "content/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

// The first byte of an input picks the file it stands for.
constexpr const char* kFiles[] = {"levels.json", "backdrops.json", "maps.json",    "floors.json",
                                  "stairs.json", "trees.json",     "racers.json",  "podium.json",
                                  "scene.json",  "shop.json",      "balance.json", "screens.json"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

/// The real content, parsed once so that an input costs the parse of its own file only.
std::map<std::string, nlohmann::json>& RealContent() {
    static std::map<std::string, nlohmann::json> parsed = [] {
        std::map<std::string, nlohmann::json> p;
        for (const char* file : kFiles)
            p[file] = content::JsonReader::ParseFile(content::DefaultContentDir(), file);
        return p;
    }();
    return parsed;
}

// Every refusal names the file it is about first, as "file.json: ...".
void CheckMessage(const content::ContentError& e) {
    const std::string what = e.what();
    for (const char* file : kFiles)
        if (what.rfind(std::string(file) + ": ", 0) == 0) return;
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    const char* file = kFiles[data[0] % kFileCount];
    nlohmann::json doc;
    try {
        // The path every content file takes after it is read.
        doc =
            content::JsonReader::Parse(file, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const content::ContentError& e) {
        CheckMessage(e);
        return 0;
    }
    std::map<std::string, nlohmann::json>& parsed = RealContent();
    std::swap(parsed[file], doc);
    try {
        content::LoadContent(content::DefaultContentDir(), parsed);
    } catch (const content::ContentError& e) {
        CheckMessage(e);
    }
    std::swap(parsed[file], doc);
    return 0;
}
