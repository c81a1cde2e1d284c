#include "formats/OutputPlacing.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace greylab::formats {

namespace {

struct Placing {
    std::mutex lock;
    std::vector<std::string> namedTemporaries;
    std::function<void(const std::string&)> placed;
};

// Made on first use. A stop ends the process with _exit(), so nothing of it is destroyed
// while the stopping thread uses it.
Placing& placing() {
    static Placing outputs;
    return outputs;
}

}  // namespace

PlacingHold holdOutputPlacing() { return PlacingHold(placing().lock); }

void listNamedTemporary(const PlacingHold& /*hold*/, const std::string& path) {
    placing().namedTemporaries.push_back(path);
}

void unlistNamedTemporary(const PlacingHold& /*hold*/, const std::string& path) {
    std::vector<std::string>& names = placing().namedTemporaries;
    const auto found = std::find(names.begin(), names.end(), path);
    if (found != names.end()) names.erase(found);
}

void removeNamedTemporaries(const PlacingHold& /*hold*/) noexcept {
    for (const std::string& name : placing().namedTemporaries) ::unlink(name.c_str());
    placing().namedTemporaries.clear();
}

void watchOutputPlacing(const PlacingHold& /*hold*/,
                        std::function<void(const std::string& path)> placed) {
    placing().placed = std::move(placed);
}

void reportOutputPlaced(const PlacingHold& /*hold*/, const std::string& path) {
    if (placing().placed) placing().placed(path);
}

}  // namespace greylab::formats
