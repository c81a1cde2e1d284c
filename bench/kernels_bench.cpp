// The core kernels beside their OpenCV counterparts, on the generated pictures.
// Names are operation/size/implementation; scripts/run-bench.sh lays them out as a table.

#include <benchmark/benchmark.h>

#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench/BenchPictures.h"
#include "bench/OpenCvThreads.h"
#include "bench/Statistics.h"
#include "imaging/Binarise.h"
#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyTone.h"
#include "imaging/GreyWrite.h"
#include "imaging/KernelTarget.h"

namespace greylab::bench {
namespace {

// Both sides of the binarisation use this value. OpenCV is handed 127, so on 8-bit pixels 128 is
// the lowest tone it turns to 255.
constexpr std::int32_t kThreshold = 128;

// The library keeps `run` until the benchmarks are executed, so it must own whatever it captures.
// Wall-clock time is used because the main thread's CPU time would miss work done on OpenCV's
// other threads. The "min" figure is computed over repetitions and so appears only when more than
// one is requested.
void registerTimed(const std::string& name, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->ComputeStatistics("min", smallest);
}

// One operation at one size: greylab, then OpenCV on one thread and on its default threads.
void registerOperation(const std::string& operation, PictureSize size,
                       std::function<void(benchmark::State&, Scene&)> greylab,
                       std::function<void(benchmark::State&, Scene&)> openCv) {
    const std::string prefix = operation + "/" + size.label() + "/";
    // Captured by value, since the lambda runs long after this function has returned. The scene is
    // fetched when the benchmark runs, outside the timed loop.
    registerTimed(prefix + "greylab",
                  [=](benchmark::State& state) { greylab(state, scene(size)); });
    for (OpenCvThreads threads : {OpenCvThreads::One, OpenCvThreads::Default})
        registerTimed(prefix + implementationLabel(threads), [=](benchmark::State& state) {
            // Needs a name: an unnamed temporary would be destroyed at the semicolon, before the
            // kernel ran.
            OpenCvThreadScope scope(threads);
            openCv(state, scene(size));
        });
}

void registerGreyTone(PictureSize size) {
    registerOperation(
        "grey tone", size,
        [](benchmark::State& state, Scene& s) {
            // Outputs are made before the loop so that their allocation is not timed.
            Picture target(s.colour.size());
            ByteMatrix grey(s.grey.rows(), s.grey.cols());
            for (auto _ : state) greyTone(s.colour.constRows(), target.rows(), grey);
        },
        [](benchmark::State& state, Scene& s) {
            // Size and type already match the result, so cvtColor reuses this matrix on each pass
            // instead of allocating one.
            cv::Mat grey(s.grey.rows(), s.grey.cols(), CV_8UC1);
            const cv::Mat colour = s.colour.mat();
            for (auto _ : state) cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        });
}

// cv::threshold sets pixels above its threshold, so t − 1 there is t here.
void registerBinarisation(PictureSize size) {
    registerOperation(
        "binarise preview", size,
        [](benchmark::State& state, Scene& s) {
            Picture target(s.colour.size());
            for (auto _ : state) binarise(s.grey, target.rows(), kThreshold);
        },
        [](benchmark::State& state, Scene& s) {
            cv::Mat binary(s.greyMat.size(), CV_8UC1);
            for (auto _ : state)
                cv::threshold(s.greyMat, binary, kThreshold - 1, 255, cv::THRESH_BINARY);
        });
    registerOperation(
        "binarise in place", size,
        [](benchmark::State& state, Scene& s) {
            // A private copy, because the in-place kernel may change its input while the scene is
            // handed out by reference and must stay intact.
            ByteMatrix grey(s.grey.rows(), s.grey.cols());
            for (int i = 0; i < grey.rows(); ++i)
                std::copy(s.grey[i], s.grey[i] + grey.cols(), grey[i]);
            Picture target(s.colour.size());
            for (auto _ : state) binariseInPlace(grey, target.rows(), kThreshold);
        },
        [](benchmark::State& state, Scene& s) {
            // clone() copies the pixels; a plain cv::Mat copy would share them and threshold would
            // overwrite the scene. After the first pass the matrix holds only 0 and 255, which
            // later passes leave as they are.
            cv::Mat grey = s.greyMat.clone();
            for (auto _ : state) cv::threshold(grey, grey, kThreshold - 1, 255, cv::THRESH_BINARY);
        });
}

void registerGreyWrite(PictureSize size) {
    registerOperation(
        "grey write", size,
        [](benchmark::State& state, Scene& s) {
            Picture target(s.colour.size());
            for (auto _ : state) greyWrite(s.grey, target.rows());
        },
        [](benchmark::State& state, Scene& s) {
            cv::Mat colour(s.greyMat.size(), CV_8UC3);
            for (auto _ : state) cv::cvtColor(s.greyMat, colour, cv::COLOR_GRAY2BGR);
        });
}

// filter2D with the mask scaled by 1/9 (the unsharp mask unscaled), in single precision.
void registerConvolution(PictureSize size, int k) {
    // The masks lie back to back, nine weights each, so mask 2 starts at element 18. The same k
    // picks the name, so both tables must keep one order.
    const float* mask = &FilterMasks[9 * k];
    registerOperation(
        "convolve " + std::string(FilterMaskNames[static_cast<std::size_t>(k)]), size,
        [=](benchmark::State& state, Scene& s) {
            ByteMatrix target(s.grey.rows(), s.grey.cols());
            for (auto _ : state)
                convolve3x3(s.grey, s.grey.rows(), s.grey.cols(), mask, k == kUnsharpMask, target);
        },
        [=](benchmark::State& state, Scene& s) {
            cv::Mat kernel(3, 3, CV_32F);
            // Weights are stored row by row: e = 5 goes to row 1, column 2. Dividing them here,
            // before the timing, means a weight of 1 becomes about 0.111 and filter2D needs no
            // separate scaling.
            for (int e = 0; e < 9; ++e)
                kernel.at<float>(e / 3, e % 3) = k == kUnsharpMask ? mask[e] : mask[e] / 9.0f;
            cv::Mat filtered(s.greyMat.size(), CV_8UC1);
            for (auto _ : state) cv::filter2D(s.greyMat, filtered, CV_8U, kernel);
        });
}

}  // namespace
}  // namespace greylab::bench

int main(int argc, char** argv) {
    using namespace greylab::bench;
    openCvDefaultThreads();  // before any benchmark changes it
    // Benchmarks run in the order they are registered, so all operations of one size come
    // together. Each size adds 3 x (4 + kMaskCount) of them.
    for (const PictureSize size : kPictureSizes) {
        registerGreyTone(size);
        registerBinarisation(size);
        registerGreyWrite(size);
        for (int k = 0; k < greylab::kMaskCount; ++k) registerConvolution(size, k);
    }
    // Context must be added before the run, as the report prints it ahead of the first result.
    benchmark::AddCustomContext("greylab_kernel_target", greylab::kernelTargetName());
    benchmark::AddCustomContext("opencv_default_threads", std::to_string(openCvDefaultThreads()));
    // Initialize removes the flags it knows from argv; whatever remains is reported as
    // unrecognised, and the program ends with 1 before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
