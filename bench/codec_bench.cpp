// Opening and saving a 24 MP 24-bit BMP file: greylab's picture files beside OpenCV's
// imread and imwrite. The files live in a temporary folder that is removed at the end.
// Encoding the scene as PNG, in colour and in grey, into memory: greylab's encoder beside
// OpenCV's imencode at zlib's level 6 with the filtered strategy, which leaves libpng to
// choose each row's filter itself and so writes the very same bytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/OpenCvThreads.h"
#include "bench/Statistics.h"
#include "formats/BgrPicture.h"
#include "formats/PictureEncoder.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"

namespace greylab::bench {
namespace {

namespace fs = std::filesystem;

// The first call makes the folder and later calls return the same path. The process id in its name
// keeps two benchmark processes running at once out of each other's files.
const fs::path& workFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("greylab-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// The scene as a 24-bit bitmap, and a file that holds it.
struct SceneFile {
    // Paints the scene into a temporary Picture, copies it into the bitmap and saves that, so the
    // file and the bitmap hold the same pixels. The Picture is released when the constructor ends.
    explicit SceneFile(PictureSize size)
        : path((workFolder() / ("scene-" + size.label() + ".bmp")).string()) {
        bitmap.SetShape(size.width, size.height, pf24bit);
        Picture picture(size);
        paintScene(picture);
        const ConstBgr24Rows from = picture.constRows();
        const Bgr24Rows to = bitmap.Rows24();
        // Copies row by row because each side has its own stride; only the 3 * width pixel bytes
        // are taken, 18000 for a width of 6000, never the padding.
        for (int i = 0; i < size.height; ++i)
            std::copy(from.row(i), from.row(i) + 3 * size.width, to.row(i));
        saveBitmapFile(bitmap, path);
    }
    TBitmap bitmap;
    std::string path;
};

// Both scenes are built on the first call, whichever size is asked for, and then kept until the
// process exits. The benchmarks call this before their timing loops, so painting and saving are
// not measured.
SceneFile& sceneFile(PictureSize size) {
    static SceneFile large(kPictureSizes[0]);
    static SceneFile small(kPictureSizes[1]);
    return size.width == kPictureSizes[0].width ? large : small;
}

// Wall-clock time is used because the work may be spread over several threads, which the main
// thread's CPU time would miss.
void registerTimed(const std::string& name, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0)
        ->ComputeStatistics("min", smallest);
}

// Registers three benchmarks for one operation and size, for example "open BMP/6000x4000/greylab",
// then the same prefix with "opencv_1_thread" and "opencv_default".
void registerOperation(const std::string& operation, PictureSize size,
                       std::function<void(benchmark::State&, SceneFile&)> greylab,
                       std::function<void(benchmark::State&, SceneFile&)> openCv) {
    const std::string prefix = operation + "/" + size.label() + "/";
    // Captures by copy, since the lambda runs long after this function has returned.
    registerTimed(prefix + "greylab",
                  [=](benchmark::State& state) { greylab(state, sceneFile(size)); });
    for (OpenCvThreads threads : {OpenCvThreads::One, OpenCvThreads::Default})
        registerTimed(prefix + implementationLabel(threads), [=](benchmark::State& state) {
            // Lives for the whole run, so the thread count holds through the loop and the default
            // is back before the next benchmark.
            OpenCvThreadScope scope(threads);
            openCv(state, sceneFile(size));
        });
}

void registerFileOperations(PictureSize size) {
    registerOperation(
        "open BMP", size,
        [](benchmark::State& state, SceneFile& f) {
            // The result is a temporary, so its destruction is part of the measured time, as it is
            // for imread's below.
            for (auto _ : state) benchmark::DoNotOptimize(loadPictureFile(f.path));
        },
        [](benchmark::State& state, SceneFile& f) {
            for (auto _ : state) benchmark::DoNotOptimize(cv::imread(f.path, cv::IMREAD_UNCHANGED));
        });
    // Both implementations write to this one name, so repeated saves replace an existing file.
    const std::string savedPath = (workFolder() / ("saved-" + size.label() + ".bmp")).string();
    registerOperation(
        "save BMP", size,
        [=](benchmark::State& state, SceneFile& f) {
            for (auto _ : state) saveBitmapFile(f.bitmap, savedPath);
        },
        [=](benchmark::State& state, SceneFile& f) {
            // A header over the bitmap's own bytes, without a copy; the stride lets OpenCV step
            // over row padding. The cast is needed because cv::Mat takes a non-const pointer,
            // though imwrite only reads.
            const cv::Mat mat(f.bitmap.Height(), f.bitmap.Width(), CV_8UC3,
                              const_cast<std::uint8_t*>(std::as_const(f.bitmap).Rows24().first),
                              f.bitmap.Stride());
            for (auto _ : state) cv::imwrite(savedPath, mat);
        });
}

// The scene's pixels as the encoder takes them, in grey (every channel the green one) or
// in colour.
formats::BgrPicture scenePicture(const SceneFile& f, bool grey) {
    // Rows are appended without padding, three bytes a pixel even in grey: a pixel of 10, 200, 30
    // becomes 200, 200, 200.
    formats::BgrPicture picture;
    picture.info = {formats::PictureFormat::Unknown, f.bitmap.Width(), f.bitmap.Height(), false};
    const ConstBgr24Rows rows = std::as_const(f.bitmap).Rows24();
    for (int y = 0; y < f.bitmap.Height(); ++y) {
        const std::uint8_t* row = rows.row(y);
        if (!grey) {
            picture.pixels.insert(picture.pixels.end(), row, row + 3 * f.bitmap.Width());
            continue;
        }
        for (int x = 0; x < f.bitmap.Width(); ++x)
            picture.pixels.insert(picture.pixels.end(), 3, row[3 * x + 1]);
    }
    return picture;
}

void registerPngEncoding(PictureSize size) {
    for (const bool grey : {false, true}) {
        registerOperation(
            grey ? "encode PNG grey" : "encode PNG", size,
            [grey](benchmark::State& state, SceneFile& f) {
                // Built before the loop, so that gathering the pixels is not timed.
                const formats::BgrPicture picture = scenePicture(f, grey);
                formats::EncodeOptions options;
                options.grey = grey;
                for (auto _ : state) {
                    std::size_t bytes = 0;
                    // The sink only counts the bytes and drops them, so no encoded file is
                    // gathered on this side.
                    formats::encodePicture(
                        picture, formats::PictureFormat::Png, options,
                        [&bytes](const std::uint8_t*, std::size_t count) { bytes += count; });
                    benchmark::DoNotOptimize(bytes);
                }
            },
            [grey](benchmark::State& state, SceneFile& f) {
                const formats::BgrPicture picture = scenePicture(f, grey);
                // No stride is given, which tells OpenCV the rows are packed, as scenePicture
                // leaves them. The Mat borrows the vector's memory, so picture must outlive it.
                cv::Mat mat(f.bitmap.Height(), f.bitmap.Width(), CV_8UC3,
                            const_cast<std::uint8_t*>(picture.pixels.data()));
                cv::Mat samples = mat;
                // Any channel would do, as all three are equal in grey. The single-channel type
                // makes extractChannel allocate new memory for samples instead of writing into
                // picture, and makes imencode write a grey PNG.
                if (grey) cv::extractChannel(mat, samples, 0);
                const std::vector<int> libpngsChoice = {cv::IMWRITE_PNG_COMPRESSION, 6,
                                                        cv::IMWRITE_PNG_STRATEGY,
                                                        cv::IMWRITE_PNG_STRATEGY_FILTERED};
                std::vector<std::uint8_t> file;
                for (auto _ : state) cv::imencode(".png", samples, file, libpngsChoice);
            });
    }
}

}  // namespace
}  // namespace greylab::bench

int main(int argc, char** argv) {
    using namespace greylab::bench;
    // Records OpenCV's own thread count before any scope changes it.
    openCvDefaultThreads();
    for (const PictureSize size : kPictureSizes) registerFileOperations(size);
    for (const PictureSize size : kPictureSizes) registerPngEncoding(size);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing at the end of a finished run.
    std::filesystem::remove_all(workFolder(), ignored);
    return 0;
}
