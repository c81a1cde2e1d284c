/*
 * Writes the result picture to the named file, once saveRefusal finds nothing against it.
 */
#include "session/SaveStep.h"

#include "session/Refusals.h"

namespace greylab {

Refusal saveResult(const ImageState& state, const TPicture& result, const std::string& path) {
    if (const Refusal refusal = saveRefusal(state)) return refusal;
    result.SaveToFile(path);
    return {};
}

}  // namespace greylab
