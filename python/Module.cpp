// The `greylab` module: what it offers and how help() describes it.

#include <pybind11/pybind11.h>

#include <string>

#include "formats/OutputFormats.h"
#include "python/Failures.h"
#include "python/Functions.h"
#include "python/MaskTable.h"
#include "python/SubmoduleFolder.h"

namespace py = pybind11;
using namespace greylab::python;

namespace {

// The text of help(greylab), shown with the line breaks and indentation it has here; a rule
// changed in the code has to be changed here too. The filter rule in numbers: s = 100 gives v =
// 11, stored as 11, or as 99 for a mask with times_nine; s = -13 gives v = -1, clamped to 0; s =
// 2700 gives v = 300, clamped to 255. In the closing example a pixel's sum can reach 765, which
// fits uint16 but not uint8.
constexpr const char* kModuleDoc =
    R"(greylab's steps on numpy arrays, with exactly the results of greylab's windows
and of greylab-batch: the same code computes them, so they agree byte for byte.

Pictures are numpy arrays of uint8 with row 0 at the top: (H, W, 3) in red,
green, blue order for a colour picture, as Pillow, imageio and scikit-image give
them, and (H, W) for a grey one. Arrays in C order are read where they lie;
others are copied first. Results are new arrays.

    read(path, memory_limit=None)
                                a picture file as an (H, W, 3) array
    write(path, array, format=None, quality=None)
                                an (H, W) or (H, W, 3) array as a picture file
    grey(rgb)                   the grey tone, (H, W)
    threshold(grey, t)          255 where the grey value reaches t, 0 elsewhere
    filter(grey, mask)          one of the ten 3 x 3 masks of greylab.masks
    run(source, steps, memory_limit=None)
                                greylab-batch's steps on a file or an array:
                                run("photo.png", "grey,filter=sobel-x,threshold=20")

The rules, exactly:
    grey       (R + G + B) // 3
    threshold  255 where grey >= t, else 0, for any t from -2**31 to 2**31 - 1
    filter     s = sum of the 3 x 3 neighbourhood times the mask's weights (a
               correlation: the weights are not turned round), computed
               exactly; v = s / 9 truncated toward zero; v * 9 for the mask
               whose times_nine is set; stored clamped to 0 ... 255. The
               outermost rows and columns are 0, and so is every pixel of a
               picture with fewer than 3 rows or columns.

Failures of files and steps raise greylab.Error, whose str() is the line
greylab-batch prints for the file; each is also the built-in exception of its
kind: FileError is an OSError, PictureError and StepError are ValueErrors,
OutOfMemoryError is a MemoryError. Wrong arguments raise TypeError or
ValueError, saying what was expected.

Every function releases the GIL while it works, so threads run at once.

Checking your own thresholding against greylab's:

    import numpy as np
    import greylab

    rgb = greylab.read("photo.png")
    grey = rgb.astype(np.uint16).sum(axis=2) // 3
    mine = np.where(grey >= 128, 255, 0).astype(np.uint8)
    expected = greylab.threshold(greylab.grey(rgb), 128)
    print(np.count_nonzero(mine != expected), "pixels differ")
)";

// With K, M and G as powers of 1024, "512M" means 512 × 1048576 = 536870912 bytes, and the default
// of 2 GiB is 2147483648. The picture itself comes on top of the limit: a result of 3000 rows and
// 4000 columns takes another 36000000 bytes.
constexpr const char* kReadDoc =
    R"(The picture file at `path` as an (H, W, 3) uint8 array, red, green, blue.

The file is read as greylab-batch reads its inputs: a name ending in .bmp as the
windows open it, any other name by the file's content (BMP, PNG, JPEG, TIFF,
PNM, WebP, HEIF, GIF, JPEG XL), with the tool's conversions to 8-bit colour and its limits. "-" is the
file of that name, not standard input.

`memory_limit` is what the file's decoding library may take besides the
picture, as greylab-batch's --memory-limit: a whole number of bytes, a str
such as "512M" or "2G" (K, M and G are powers of 1024), or None for the
default of 2 GiB. A WebP, HEIF or JPEG XL file whose headers show that it
needs more is refused before it is decoded.

Raises greylab.FileError (an OSError) for a file that cannot be opened or read,
greylab.PictureError (a ValueError) for damaged, unsupported or too large
content, with greylab-batch's own line for it.)";

// The format names come from the table that reads them.
std::string writeDoc() {
    // Put together at run time, because the list of names comes from a function. The first raw
    // string ends with an opening bracket and the second begins with the closing one, so the names
    // stand between them in the help text; the bracket next to each quote mark belongs to the raw
    // string's syntax and is not shown.
    return R"(Writes `array`, (H, W) grey or (H, W, 3) RGB uint8, as a picture file.

The format is `format` when given ()" +
           greylab::formats::formatNames() + R"(),
otherwise the one the path's extension names, BMP for any other name:
greylab-batch's rules for --format and -o. A picture whose pixels are all grey
is written with one channel where the format has that (PNG, JPEG, TIFF, and PGM
for pgm, ppm and pnm). `quality` is the JPEG, WebP and AVIF quality, 1 to 100;
None gives JPEG's 92 and lossless WebP and AVIF. The file is
written beside its final name, without a name of its own, and takes its name
once complete, so a failed write leaves an existing file as it was and a killed
interpreter leaves nothing behind. The module leaves the interpreter's signals
alone: on a file system that cannot make a file without a name, a named one
(NAME.XXXXXX) is used instead, which a signal that ends the interpreter leaves.

Raises greylab.FileError (an OSError) when the file cannot be created or
written.)";
}

// The division drops the remainder: 10, 20 and 31 add up to 61 and give 20. White, 765 // 3, gives
// 255, so the result fits uint8 without clamping.
constexpr const char* kGreyDoc =
    R"(The grey tone of `rgb`, (H, W, 3) uint8 RGB: (H, W) uint8 of (R + G + B) // 3.

Exactly the grey tone of greylab's windows (their "Grey Tone" command).)";

// At t = 128 a value of 127 becomes 0 and 128 becomes 255. The limits for t follow from uint8: no
// value is below 0 and none reaches 256.
constexpr const char* kThresholdDoc =
    R"(`grey`, (H, W) uint8, binarised at `t`: 255 where a value is at least t, else 0.

Exactly "ok" in greylab's thresholding window with the slider at t. t is any
whole number from -2**31 to 2**31 - 1: below 1 every pixel becomes 255, above
255 every pixel becomes 0.)";

// The zero border leaves (H - 2) × (W - 2) pixels for the mask to compute: 6 of the 20 in a
// picture of 4 rows and 5 columns, and none in one of 2 rows.
constexpr const char* kFilterDoc =
    R"(`grey`, (H, W) uint8, filtered by one of the ten masks: (H, W) uint8.

Exactly "ok" in greylab's filtering window with the mask selected. `mask` is its
row number (0 to 9), its text as the window's list shows it or its short name
("sobel-x"), in any case, or an entry of greylab.masks. The outermost rows and
columns of the result are 0; the module's help gives the rule for the others.)";

// An example of steps in order: with "grey,threshold=128" the pixel (200, 100, 90) first becomes
// 390 // 3 = 130 and then 255. The number of dimensions of the result depends on the steps, so
// code that builds the list at run time has to expect a three-dimensional array when the list
// turns out empty.
constexpr const char* kRunDoc =
    R"(greylab-batch's steps on a picture file or an array; the result as an array.

`source` is a path, read as greylab-batch reads it: a band of rows at a time
where its format allows (BMP, PNG, PNM, JPEG, TIFF), so that a picture of any
size the format can describe is taken and only the result is held; otherwise
read whole, within read()'s limit. Or an (H, W, 3) RGB or (H, W) grey uint8
array. `steps` is a step list as greylab-batch's --steps takes it,
"grey,filter=sobel-x,threshold=20", or a list of single steps
["grey", "filter=3", "threshold=20"]:
    grey           the grey tone
    threshold=T    thresholding "ok" at T
    filter=MASK    the mask's filtering "ok" (row, text or short name)
Each runs as greylab-batch runs it, in order, on a working state of its own, so
the result is the pixels greylab-batch writes. It is (H, W) grey after any step,
and the picture itself, (H, W, 3) RGB, for an empty list.

`memory_limit` is read()'s, for a file.

Raises greylab.StepError (a ValueError) for a misspelt step and for a step
that the windows would refuse, with their sentence; read()'s errors for a
file.)";

}  // namespace

// The name given here becomes the init function PyInit_greylab, which Python looks up from the
// extension's file name, so the two have to stay the same. The body runs when the module is first
// imported, and a C++ exception that leaves it makes the import fail.
PYBIND11_MODULE(greylab, module) {
    module.doc() = kModuleDoc;
    module.attr("__version__") = GREYLAB_VERSION;
    // `import greylab.dask` looks for the submodule in the folder __path__ names.
    if (const std::string folder = submoduleFolder(); !folder.empty()) {
        // Having __path__ is what makes Python treat an extension module as a package. It has to
        // be a sequence of folder names, hence a list even for a single one. When the folder is
        // empty the attribute is left out, and importing a submodule then fails with "'greylab' is
        // not a package", while greylab itself still works.
        py::list path;
        path.append(folder);
        module.attr("__path__") = path;
    }
    registerFailures(module);
    defineMaskTable(module);

    // The py::arg names are the keywords Python callers may use, so renaming one breaks calls such
    // as read(path=...). Their number and order have to match the C++ function's parameters.
    module.def("read", &readFunction, py::arg("path"), py::arg("memory_limit") = py::none(),
               kReadDoc);
    // writeDoc() returns a temporary string that lives until the end of this statement. That is
    // long enough, since pybind11 copies the text while it defines the function.
    module.def("write", &writeFunction, py::arg("path"), py::arg("array"),
               py::arg("format") = py::none(), py::arg("quality") = py::none(), writeDoc().c_str());
    module.def("grey", &greyFunction, py::arg("rgb"), kGreyDoc);
    module.def("threshold", &thresholdFunction, py::arg("grey"), py::arg("t"), kThresholdDoc);
    module.def("filter", &filterFunction, py::arg("grey"), py::arg("mask"), kFilterDoc);
    module.def("run", &runFunction, py::arg("source"), py::arg("steps"),
               py::arg("memory_limit") = py::none(), kRunDoc);

    // For greylab.dask, which the module's users call instead.
    module.def("_step_plan", &stepPlanFunction, py::arg("steps"),
               "The steps as greylab.dask runs them, checked as run() checks them.");
    // Height comes first, as in a numpy shape. The leading underscore keeps this and its
    // neighbours out of help() and of a star import.
    module.def("_picture_size", &pictureSizeFunction, py::arg("path"),
               py::arg("memory_limit") = py::none(),
               "(height, width) of the picture file at `path`.");
    // With first = 100 and count = 50 the result holds rows 100 to 149 and has the shape (50, W,
    // 3).
    module.def("_read_rows", &readRowsFunction, py::arg("path"), py::arg("first"), py::arg("count"),
               py::arg("memory_limit") = py::none(),
               "Rows first ... first + count - 1 of the picture file as (count, W, 3), read "
               "band by band where the format allows.");
    definePictureWriter(module);
    // PictureWriter takes its grey flag on construction, before any row, so whoever writes by
    // bands has to settle beforehand whether the whole picture is grey. The answer here tells
    // whether that can matter for the given path and format.
    module.def("_has_grey_form", &hasGreyFormFunction, py::arg("path"),
               py::arg("format") = py::none(),
               "Whether write() writes the file in a format with a grey form (not BMP).");
}
