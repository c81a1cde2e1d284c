// read(), write() and run(): greylab-batch's loading, saving and steps, with its failures
// raised as greylab's exceptions.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/OutputFormats.h"
#include "formats/PictureEncoder.h"
#include "picturefiles/AnyPictureFile.h"
#include "platform/graphics/TPicture.h"
#include "python/Failures.h"
#include "python/Functions.h"
#include "python/Kernels.h"
#include "python/PictureArrays.h"
#include "python/PictureRows.h"
#include "session/ImageState.h"
#include "session/StepPlan.h"
#include "session/Steps.h"

namespace py = pybind11;

namespace greylab::python {

namespace {

// The bitmap's pixels as a new array: (H, W, 3) in red, green, blue order, or (H, W) of the
// first channel when `channels` is 1.
Pixels pixelsOf(const TBitmap& bitmap, int channels) {
    Pixels pixels = newPixelArray(bitmap.Height(), bitmap.Width(), channels);
    std::uint8_t* out = pixels.mutable_data();
    {
        const py::gil_scoped_release released;
        if (channels == 3)
            copyRgb(bitmap, out);
        else
            copyGrey(bitmap, out);
    }
    return pixels;
}

// A step list as greylab-batch's --steps writes it, or a sequence of single steps.
std::vector<Step> stepsOf(const py::handle& steps) {
    const auto parsed = [](auto&& parse) {
        try {
            return parse();
        } catch (const StepSyntaxError&) {
            throw reportedFailure(std::current_exception());
        }
    };
    if (py::isinstance<py::str>(steps))
        return parsed([&] { return parseStepList(std::string(py::str(steps))); });
    if (py::isinstance<py::bytes>(steps) || !py::hasattr(steps, "__iter__"))
        throw py::type_error(
            "run() argument 'steps' must be a str such as 'grey,threshold=128' or a list of "
            "single steps, not " +
            typeName(steps));
    std::vector<Step> list;
    for (const py::handle step : steps) {
        if (!py::isinstance<py::str>(step))
            throw py::type_error("run() argument 'steps' must hold steps as str, not " +
                                 typeName(step));
        list.push_back(parsed([&] { return parseStep(std::string(py::str(step))); }));
    }
    return list;
}

// A file's picture through the steps, as greylab-batch runs it: its rows read as the file
// is read wherever a row reader takes it, so that any size the format can describe is
// taken, through the one chain of row stages straight into the result array. The
// picture's failures come first, then the first step refused.
Pixels runOnFile(const std::string& file, const std::vector<Step>& steps, std::size_t memoryLimit) {
    const std::unique_ptr<PictureRows> rows =
        reporting([&] { return std::make_unique<PictureRows>(file, memoryLimit); });
    const int width = rows->width();
    const int height = rows->height();
    StepPlan plan = planSteps(steps);
    if (rows->pixelFormat() != pf24bit) plan.refusal = refusalOfSteps(steps, rows->pixelFormat());
    if (plan.refusal) {
        std::vector<std::uint8_t> last(3 * static_cast<std::size_t>(width));
        reporting([&] { rows->readRgb(height - 1, 1, last.data()); });  // to the end: any damage
        throw refusedStep(plan.refusal.Sentence());
    }
    // Any step that runs works on the grey picture: Grey Tone comes first, or the others
    // are refused.
    Pixels pixels = newPixelArray(height, width, steps.empty() ? 3 : 1);
    std::uint8_t* out = pixels.mutable_data();
    reporting([&] {
        if (steps.empty()) {
            rows->readRgb(0, height, out);
            return;
        }
        // The grey tone treats red, green and blue alike.
        runOnColourBands(
            height, width, plan,
            [&rows](int first, int count, std::uint8_t* rgb) { rows->readRgb(first, count, rgb); },
            out);
    });
    return pixels;
}

}  // namespace

Pixels readFunction(const PathArgument& path, const MemoryLimitArgument& memoryLimit) {
    const std::string file = pathArgument(path.object, "read", "path");
    const std::size_t limit = memoryLimitArgument(memoryLimit.object, "read");
    // As greylab-batch reads an input file; "-" is the file of that name, not standard input.
    const TBitmap bitmap =
        reporting([&] { return loadAnyPictureFile(file, nullptr, limit).bitmap; });
    return pixelsOf(bitmap, 3);
}

void writeFunction(const PathArgument& path, const ArrayArgument& array,
                   const FormatArgument& format, const OptionalIntegerArgument& quality) {
    const std::string file = pathArgument(path.object, "write", "path");
    const PixelArray pixels = pixelArgument(array, PixelLayout::GreyOrRgb, "write", "array");
    const formats::PictureFormat chosen = outputFormatArgument(format.object, file, "write");
    const int jpegQuality = qualityArgument(quality.object, "write");
    reporting([&] { saveAnyPictureFile(bitmapOfPixels(pixels), file, chosen, jpegQuality); });
}

py::list stepPlanFunction(const StepsArgument& steps) {
    const std::vector<Step> plan = stepsOf(steps.object);
    // A refusal depends on the steps alone, not on any pixel, so it is known at once.
    if (const Refusal refusal = refusalOfSteps(plan)) throw refusedStep(refusal.Sentence());
    py::list list;
    for (const Step& step : plan) {
        switch (step.kind) {
            case Step::Kind::Grey:
                list.append(py::make_tuple("grey"));
                break;
            case Step::Kind::Threshold:
                list.append(py::make_tuple("threshold", step.threshold));
                break;
            case Step::Kind::Filter:
                list.append(py::make_tuple("filter", step.maskRow));
                break;
        }
    }
    return list;
}

Pixels runFunction(const SourceArgument& source, const StepsArgument& steps,
                   const MemoryLimitArgument& memoryLimit) {
    const std::vector<Step> plan = stepsOf(steps.object);
    const std::size_t limit = memoryLimitArgument(memoryLimit.object, "run");
    std::string file;
    std::optional<PixelArray> pixels;
    if (isPath(source.object))
        file = pathArgument(source.object, "run", "source");
    else if (py::isinstance<py::array>(source.object))
        pixels =
            pixelArgument(ArrayArgument{source.object}, PixelLayout::GreyOrRgb, "run", "source");
    else
        throw py::type_error(
            "run() argument 'source' must be a path or a numpy array (uint8, of shape (H, W) "
            "or (H, W, 3)), not " +
            typeName(source.object));

    if (!pixels) return runOnFile(file, plan, limit);

    // An array: a picture of it, a working state of its own, the steps.
    TPicture picture;
    const Refusal refusal = reporting([&] {
        picture.Assign(bitmapOfPixels(*pixels));
        // Blocks reused within the call only: the pool gives them back as the call ends.
        BlockPool blocks;
        ImageState state(&blocks);
        return runSteps(state, picture, plan);
    });
    if (refusal) throw refusedStep(refusal.Sentence());
    // Any step that runs works on the grey picture: Grey Tone comes first, or the others
    // are refused.
    return pixelsOf(picture.Bitmap(), plan.empty() ? 3 : 1);
}

}  // namespace greylab::python
