#include "batch/StreamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <vector>

#include "batch/OutputFiles.h"
#include "batch/PictureLoading.h"
#include "formats/FileBytes.h"
#include "formats/FileDescriptor.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureRowReader.h"
#include "formats/StreamingBmpReader.h"
#include "formats/StreamingBmpWriter.h"
#include "session/RowChain.h"

namespace greylab::batch {

namespace {

using formats::BmpHeaderForm;
using formats::FileDescriptor;
using formats::StreamingBmpReader;
using formats::StreamingBmpWriter;

// A picture's rows, top row first.
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PictureFormat format() const = 0;
    // Every pixel's channels are known to be equal before a row is read.
    virtual bool knownGrey() const = 0;
    virtual BmpHeaderForm headerForm() const = 0;
    virtual void readRow(std::uint8_t* bgr) = 0;
};

class BmpRows final : public RowSource {
  public:
    explicit BmpRows(std::unique_ptr<StreamingBmpReader> reader) : reader_(std::move(reader)) {}
    int width() const override { return reader_->width(); }
    int height() const override { return reader_->height(); }
    PictureFormat format() const override { return PictureFormat::Bmp; }
    bool knownGrey() const override { return false; }
    BmpHeaderForm headerForm() const override { return reader_->headerForm(); }
    void readRow(std::uint8_t* bgr) override { reader_->readRow(bgr); }

  private:
    std::unique_ptr<StreamingBmpReader> reader_;
};

class LibraryRows final : public RowSource {
  public:
    explicit LibraryRows(std::unique_ptr<formats::PictureRowReader> reader)
        : reader_(std::move(reader)) {}
    int width() const override { return reader_->info().width; }
    int height() const override { return reader_->info().height; }
    PictureFormat format() const override { return reader_->info().format; }
    bool knownGrey() const override { return reader_->info().sourceGrey; }
    BmpHeaderForm headerForm() const override { return BmpHeaderForm::Info; }
    void readRow(std::uint8_t* bgr) override { reader_->readRow(bgr); }

  private:
    std::unique_ptr<formats::PictureRowReader> reader_;
};

// A JPEG is decompressed row by row from the file held in memory: the compressed bytes,
// not the picture.
class JpegRows final : public RowSource {
  public:
    static std::unique_ptr<RowSource> open(int fd) {
        auto rows = std::unique_ptr<JpegRows>(new JpegRows(formats::readFromStart(fd)));
        rows->reader_ = formats::openJpegRowReader(rows->file_.bytes());
        if (!rows->reader_) return nullptr;  // turned by its orientation: held whole
        return rows;
    }
    int width() const override { return reader_->info().width; }
    int height() const override { return reader_->info().height; }
    PictureFormat format() const override { return PictureFormat::Jpeg; }
    bool knownGrey() const override { return reader_->info().sourceGrey; }
    BmpHeaderForm headerForm() const override { return BmpHeaderForm::Info; }
    void readRow(std::uint8_t* bgr) override { reader_->readRow(bgr); }

  private:
    explicit JpegRows(formats::FileBytes file) : file_(std::move(file)) {}
    formats::FileBytes file_;
    std::unique_ptr<formats::PictureRowReader> reader_;
};

// The input's rows from its first byte on, or nothing when the path does not take it. A
// name ending in ".bmp" is only ever read as a BMP, as the windows read it.
std::unique_ptr<RowSource> openRows(int fd, bool namedBmp) {
    std::uint8_t head[formats::kFormatSignatureBytes] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0) return nullptr;
    const PictureFormat format =
        formats::detectFormat(std::span<const std::uint8_t>(head, static_cast<std::size_t>(got)));
    if (format == PictureFormat::Bmp) {
        auto reader = StreamingBmpReader::open(fd);
        return reader ? std::make_unique<BmpRows>(std::move(reader)) : nullptr;
    }
    if (namedBmp) return nullptr;
    if (format == PictureFormat::Jpeg) return JpegRows::open(fd);
    if (format != PictureFormat::Png && format != PictureFormat::Pnm) return nullptr;
    if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    // A damaged header fails here with the message the whole-picture decode gives.
    return std::make_unique<LibraryRows>(formats::openRowReaderFd(fd));
}

// The rest of the picture decoded and dropped: a failure found only now is what the
// whole-picture path, which decodes everything first, would have reported.
void readToEnd(RowSource& source, int rowsRead) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.width()));
    for (int y = rowsRead; y < source.height(); ++y) source.readRow(row.data());
}

// Whether every pixel is grey, read up to the first one that is not.
bool everyPixelGrey(RowSource& source) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.width()));
    for (int y = 0; y < source.height(); ++y) {
        source.readRow(row.data());
        if (!formats::isGreyRow(row.data(), source.width())) {
            readToEnd(source, y + 1);
            return false;
        }
    }
    return true;
}

class RowDestination {
  public:
    virtual ~RowDestination() = default;
    virtual void writeRow(const std::uint8_t* bgr) = 0;
    virtual void finish() = 0;
};

class BmpDestination final : public RowDestination {
  public:
    BmpDestination(const std::string& path, const RowSource& source)
        : file_(path),
          writer_(source.width(), source.height(), source.headerForm(),
                  [this](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                      file_.writeAt(offset, bytes);
                  }) {}
    void writeRow(const std::uint8_t* bgr) override { writer_.writeRow(bgr); }
    void finish() override {
        writer_.finish();
        file_.commit();
    }

  private:
    AtomicOutputFile file_;
    StreamingBmpWriter writer_;
};

class EncodedDestination final : public RowDestination {
  public:
    EncodedDestination(const std::string& path, PictureFormat format, const RowSource& source,
                       const formats::EncodeOptions& options)
        : file_(path),
          encoder_(formats::makeEncoder(
              format, source.width(), source.height(), options,
              [this](const std::uint8_t* bytes, std::size_t size) { file_.append(bytes, size); })) {
    }
    void writeRow(const std::uint8_t* bgr) override { encoder_->writeRow(bgr); }
    void finish() override {
        encoder_->finish();
        file_.commit();
    }

  private:
    AtomicOutputFile file_;
    std::unique_ptr<formats::PictureEncoder> encoder_;
};

std::unique_ptr<RowDestination> openDestination(const std::string& path, PictureFormat format,
                                                const RowSource& source, bool grey,
                                                int jpegQuality) {
    if (format == PictureFormat::Bmp) return std::make_unique<BmpDestination>(path, source);
    formats::EncodeOptions options;
    options.grey = grey;
    options.jpegQuality = jpegQuality;
    return std::make_unique<EncodedDestination>(path, format, source, options);
}

}  // namespace

std::optional<Refusal> streamFile(const std::string& input, const OutputTarget& target,
                                  const StepPlan& plan, int jpegQuality) {
    if (input == kStandardStream || target.toStandardOutput()) return std::nullopt;
    const FileDescriptor file(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    const bool namedBmp = namedAsBmp(input);
    std::unique_ptr<RowSource> source = openRows(file.get(), namedBmp);
    if (!source) return std::nullopt;
    const PictureFormat format = target.format.value_or(source->format());

    if (plan.refusal) {
        readToEnd(*source, 0);
        return plan.refusal;
    }
    // Only the format library's outputs have a grey form, chosen before the first row. When
    // neither the steps nor the file tell, the picture is read once more to find out.
    bool grey = plan.grey || source->knownGrey();
    if (format != PictureFormat::Bmp && !grey) {
        grey = everyPixelGrey(*source);
        source = openRows(file.get(), namedBmp);
        if (!source) return std::nullopt;  // changed on disk meanwhile; the whole path reads it
    }

    std::unique_ptr<RowDestination> destination;
    try {
        destination = openDestination(target.path, format, *source, grey, jpegQuality);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        readToEnd(*source, 0);
        std::rethrow_exception(failure);
    }
    RowHandOff toDestination(3 * static_cast<std::size_t>(source->width()),
                             [&](const std::uint8_t* bgr) { destination->writeRow(bgr); });
    RowChain pipeline(source->width(), source->height(), plan, RowChain::Output::Bgr24,
                      toDestination);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source->width()));
    for (int y = 0; y < source->height(); ++y) {
        source->readRow(row.data());
        pipeline.push(row.data());
    }
    destination->finish();
    return Refusal();
}

}  // namespace greylab::batch
