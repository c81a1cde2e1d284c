#pragma once
// OpenCV runs once on one thread and once with its own default number of threads; each
// benchmark sets what it needs and puts the default back.

#include <opencv2/core.hpp>

namespace greylab::bench {

enum class OpenCvThreads { One, Default };

inline int openCvDefaultThreads() {
    static const int threads = cv::getNumThreads();
    return threads;
}

class OpenCvThreadScope {
  public:
    explicit OpenCvThreadScope(OpenCvThreads threads) {
        const int defaultThreads = openCvDefaultThreads();
        cv::setNumThreads(threads == OpenCvThreads::One ? 1 : defaultThreads);
    }
    ~OpenCvThreadScope() { cv::setNumThreads(openCvDefaultThreads()); }
    OpenCvThreadScope(const OpenCvThreadScope&) = delete;
    OpenCvThreadScope& operator=(const OpenCvThreadScope&) = delete;
};

// The column label of a benchmark name: operation/size/implementation.
inline const char* implementationLabel(OpenCvThreads threads) {
    return threads == OpenCvThreads::One ? "opencv_1_thread" : "opencv_default";
}

}  // namespace greylab::bench
