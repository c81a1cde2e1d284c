// Bands of picture files for greylab.dask: a picture's size, a band of its rows read on its
// own, and a picture written band by band. They are the module's private functions
// (_picture_size, _read_rows, _PictureWriter); greylab.dask is how they are meant to be
// used.

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "formats/OutputFormats.h"
#include "platform/graphics/FormatFailures.h"
#include "python/Failures.h"
#include "python/Functions.h"
#include "python/PictureRows.h"
#include "python/PictureWriter.h"

namespace py = pybind11;

namespace greylab::python {

namespace {

// Upper bound for heights, widths, first rows and row counts alike, so each static_cast<int> below
// keeps its value.
constexpr std::int64_t kMostRows = std::numeric_limits<int>::max();

// The file name is already a std::string when this runs, so the reader can be built without the
// GIL; a failure to open reaches the caller as a ReportedFailure.
std::unique_ptr<PictureRows> openRows(const std::string& file, std::size_t memoryLimit) {
    return reporting([&] { return std::make_unique<PictureRows>(file, memoryLimit); });
}

// The writer with the GIL released around every call into the codecs, and formats'
// failures as write() reports them.
class BandWriter {
  public:
    // The arguments are converted one after another with the GIL held, and the PictureWriter is
    // made last, so a refused argument throws before any writer exists.
    BandWriter(const PathArgument& path, const IntegerArgument& height,
               const IntegerArgument& width, const FormatArgument& format, bool grey,
               const OptionalIntegerArgument& quality) {
        const std::string file = pathArgument(path.object, "write", "path");
        const auto rows =
            static_cast<int>(integerArgument(height.object, 1, kMostRows, "write", "height"));
        const auto columns =
            static_cast<int>(integerArgument(width.object, 1, kMostRows, "write", "width"));
        const formats::PictureFormat chosen = outputFormatArgument(format.object, file, "write");
        const int jpegQuality = qualityArgument(quality.object, "write");
        writer_ = reporting([&] {
            return withPlatformFailures([&] {
                // The writer takes width before height, the reverse of the Python argument order.
                return std::make_unique<PictureWriter>(file, columns, rows, chosen, grey,
                                                       jpegQuality);
            });
        });
    }

    void writeRows(const ArrayArgument& array) {
        // Asked first, so that a finished writer is refused before the array is looked at.
        PictureWriter& writer = open("write_rows");
        // Checking the array needs the GIL, so it comes before reporting() releases it; `band`
        // then keeps the pixels alive while the codec reads them.
        const PixelArray band = pixelArgument(array, PixelLayout::GreyOrRgb, "write_rows", "array");
        // The width must match exactly, while the height may be anything up to the rows still
        // missing: with 90 of 100 rows written, a band of 10 fits and one of 16 is refused.
        // Subtracting avoids the int overflow that adding the band's height to the rows written
        // could cause.
        if (band.width != writer.width() || band.height > writer.height() - writer.rowsWritten())
            throw py::value_error("write_rows(): " + std::to_string(band.height) + " rows of " +
                                  std::to_string(band.width) + " pixels do not fit a picture of " +
                                  std::to_string(writer.width()) + " x " +
                                  std::to_string(writer.height()) + " with " +
                                  std::to_string(writer.rowsWritten()) + " rows written");
        reporting([&] { withPlatformFailures([&] { writer.writeRows(band); }); });
    }

    void commit() {
        PictureWriter& writer = open("commit");
        // A commit refused here leaves the writer open, so the missing rows can still be written
        // and commit() called again.
        if (writer.rowsWritten() != writer.height())
            throw py::value_error("commit(): " + std::to_string(writer.rowsWritten()) + " of " +
                                  std::to_string(writer.height()) + " rows written");
        reporting([&] { withPlatformFailures([&] { writer.commit(); }); });
        // Reached only when the commit succeeded. After a failure the writer is kept, and
        // discard() can still remove the unfinished file.
        writer_.reset();
    }

    // Removes the unfinished file at once, leaving the target as it was.
    void discard() {
        // Destroying the writer is what removes the file, so the GIL is released for it. On a
        // writer already committed or discarded this does nothing.
        const py::gil_scoped_release released;
        writer_.reset();
    }

    // Falls back to 0 after commit() or discard(), so 0 does not by itself mean a writer that has
    // yet to get its first band.
    int rowsWritten() const { return writer_ ? writer_->rowsWritten() : 0; }

  private:
    // The gate for write_rows() and commit(); the reference it gives is good only until writer_ is
    // reset.
    PictureWriter& open(const char* method) {
        if (!writer_)
            throw py::value_error(std::string(method) + "(): the writer is committed or discarded");
        return *writer_;
    }

    // Null once committed or discarded; no other flag records that state.
    std::unique_ptr<PictureWriter> writer_;
};

}  // namespace

py::tuple pictureSizeFunction(const PathArgument& path, const MemoryLimitArgument& memoryLimit) {
    const std::string file = pathArgument(path.object, "_picture_size", "path");
    // No row is asked for here, only the dimensions, given height first as in a numpy shape.
    const std::unique_ptr<PictureRows> rows =
        openRows(file, memoryLimitArgument(memoryLimit.object, "_picture_size"));
    return py::make_tuple(rows->height(), rows->width());
}

Pixels readRowsFunction(const PathArgument& path, const IntegerArgument& first,
                        const IntegerArgument& count, const MemoryLimitArgument& memoryLimit) {
    const std::string file = pathArgument(path.object, "_read_rows", "path");
    const auto from =
        static_cast<int>(integerArgument(first.object, 0, kMostRows, "_read_rows", "first"));
    const auto many =
        static_cast<int>(integerArgument(count.object, 0, kMostRows, "_read_rows", "count"));
    const std::size_t limit = memoryLimitArgument(memoryLimit.object, "_read_rows");
    // Each call opens the file anew and drops the reader at the end, so calls share no reader.
    const std::unique_ptr<PictureRows> rows = openRows(file, limit);
    // Written as a subtraction because first + count could overflow an int. With 10 rows, first 8
    // and count 3 is refused as 3 > 2; first 10 and count 0 passes, but first 11 is refused even
    // with count 0, as 0 > -1.
    if (many > rows->height() - from)
        throw py::value_error("_read_rows(): rows " + std::to_string(from) + " + " +
                              std::to_string(many) + " pass the picture's " +
                              std::to_string(rows->height()) + " rows");
    Pixels band = newPixelArray(many, rows->width(), 3);
    // The array and its pointer are obtained under the GIL, since the read below runs without it
    // and may touch only the raw bytes.
    std::uint8_t* out = band.mutable_data();
    reporting([&] { rows->readRgb(from, many, out); });
    return band;
}

bool hasGreyFormFunction(const PathArgument& path, const FormatArgument& format) {
    // Messages name write(), the call on whose behalf the question is asked.
    const std::string file = pathArgument(path.object, "write", "path");
    return outputFormatArgument(format.object, file, "write") != formats::PictureFormat::Bmp;
}

void definePictureWriter(py::module_& module) {
    py::class_<BandWriter>(module, "_PictureWriter",
                           "A picture file written band by band, top band first; it replaces "
                           "its target on commit(). greylab.dask.write uses it.")
        .def(py::init<const PathArgument&, const IntegerArgument&, const IntegerArgument&,
                      const FormatArgument&, bool, const OptionalIntegerArgument&>(),
             py::arg("path"), py::arg("height"), py::arg("width"), py::arg("format") = py::none(),
             py::arg("grey") = false, py::arg("quality") = py::none())
        .def("write_rows", &BandWriter::writeRows, py::arg("array"),
             "The next rows: (h, W) grey or (h, W, 3) RGB uint8.")
        .def("commit", &BandWriter::commit, "Completes the file and puts it in place.")
        .def("discard", &BandWriter::discard,
             "Removes the unfinished file; the target stays as it was.")
        .def_property_readonly("rows_written", &BandWriter::rowsWritten);
}

}  // namespace greylab::python
