/*
 * Turns the batch program's arguments into one BatchOptions and builds its help and version texts.
 * Qt's parser splits the line into options and inputs; small functions then convert the values and
 * throw UsageError for one they refuse. What depends on several options together is checked last,
 * when the inputs from the command line and from the lists are all known. The help mixes fixed
 * text with names taken from the format and mask tables, and the static assertions tie three
 * numbers in its fixed text to the constants they repeat.
 */
#include "batch/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "batch/FileList.h"
#include "batch/FormatList.h"
#include "batch/UsageError.h"
#include "formats/MemoryLimit.h"
#include "imaging/FilterMasks.h"

#ifndef GREYLAB_VERSION
// Must be a string literal, as versionText() joins it to its neighbours by placing them side by
// side.
#define GREYLAB_VERSION "unknown"
#endif

namespace greylab::batch {

namespace {

// Arguments travel through Qt as Latin-1, where every byte is one character and back, so a
// file name that is not valid UTF-8 comes out byte for byte as it went in.
QString toQt(std::string_view text) {
    // The bytes C3 A9 become the two characters U+00C3 and U+00A9, not one accented letter, and
    // fromQt() turns them back into the same two bytes.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Lossless only for characters up to U+00FF, which is all that toQt() makes; text from elsewhere
// with higher characters would not survive.
std::string fromQt(const QString& text) { return text.toLatin1().toStdString(); }

// The parser's options carry no descriptions: helpText() is the help, with the step table
// and examples that Qt's generated help has no place for.
struct OptionSet {
    // The third argument, the name of the value, is what makes Qt expect a value after the option;
    // the empty second one is the description.
    QCommandLineOption step{QStringList{"s", "step"}, QString(), "STEP"};
    QCommandLineOption steps{QStringList{"steps"}, QString(), "LIST"};
    QCommandLineOption output{QStringList{"o", "output"}, QString(), "FILE"};
    QCommandLineOption outputFolder{QStringList{"d", "output-dir"}, QString(), "DIR"};
    QCommandLineOption format{QStringList{"format"}, QString(), "FORMAT"};
    QCommandLineOption quality{QStringList{"quality"}, QString(), "N"};
    QCommandLineOption filesFrom{QStringList{"files-from"}, QString(), "FILE"};
    QCommandLineOption jobs{QStringList{"j", "jobs"}, QString(), "N"};
    QCommandLineOption memoryLimit{QStringList{"memory-limit"}, QString(), "SIZE"};
    // Without a value name these three are plain switches, so they are asked for with isSet() and
    // have no values to read.
    QCommandLineOption help{QStringList{"h", "help"}};
    QCommandLineOption version{QStringList{"V", "version"}};
    QCommandLineOption listFormats{QStringList{"list-formats"}};

    void addTo(QCommandLineParser& parser) const {
        // The same members later serve as the keys for isSet() and values(), so an option missing
        // from this list would be refused as unknown when given.
        parser.addOptions({step, steps, output, outputFolder, format, quality, filesFrom, jobs,
                           memoryLimit, help, version, listFormats});
    }
};

// Qt reports an unknown name without its dashes; a one-letter name may have been given
// either way, so the message shows it as it stood on the line.
std::string spelledAsGiven(const QString& name, const std::vector<std::string>& arguments) {
    // For "--colour=3" Qt reports "colour"; an argument starts with "--colour=", so the message
    // says "--colour". For "-x" it reports "x", no argument is "--x" or starts with "--x=", and
    // the message says "-x".
    const std::string asLong = "--" + fromQt(name);
    const bool givenLong = std::ranges::any_of(arguments, [&](const std::string& argument) {
        return argument == asLong || argument.starts_with(asLong + "=");
    });
    return givenLong ? asLong : "-" + fromQt(name);
}

// Call it only after parse() has returned false: the last return takes for granted that something
// was wrong with the line.
UsageError parseError(const QCommandLineParser& parser, const std::vector<std::string>& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return UsageError("unknown option '" + spelledAsGiven(unknown.first(), arguments) + "'");
    // Every name is known and a value given to --help or --version has been answered by
    // them, so what is left to refuse is an option that needs a value and ends the line.
    if (arguments.empty()) return UsageError(fromQt(parser.errorText()));
    // For "-s grey -o" the last argument is "-o", which is then the option named. Qt takes the
    // next argument as a value even when it begins with a dash, so only the end of the line can
    // leave an option without one.
    return UsageError("option '" + arguments.back() + "' needs a value");
}

// Qt keeps each option's values apart; the steps run in the order given across --step and
// --steps, which the order of the names found records.
std::vector<Step> stepsInOrder(const QCommandLineParser& parser, const OptionSet& set) {
    // Needs a line that parsed without error, so that each occurrence of an option has its value.
    // values() gathers those given under the short and the long name, in their order on the line.
    const QStringList single = parser.values(set.step);
    const QStringList lists = parser.values(set.steps);
    // Positions of the next unused value in each of the two lists; they move on only when the
    // matching name comes up below.
    qsizetype nextSingle = 0;
    qsizetype nextList = 0;
    std::vector<Step> steps;
    try {
        // One name for each occurrence, as it was spelled. "-s grey --steps
        // filter=smooth,threshold=128 --step grey" gives s, steps, step: the first single value,
        // then both steps of the list, then the second single value.
        for (const QString& name : parser.optionNames()) {
            if (set.step.names().contains(name)) {
                steps.push_back(parseStep(fromQt(single.at(nextSingle++))));
            } else if (set.steps.names().contains(name)) {
                for (const Step& step : parseStepList(fromQt(lists.at(nextList++))))
                    steps.push_back(step);
            }
        }
    } catch (const StepSyntaxError& error) {
        // Callers of parseCommandLine() are promised UsageError, so a step's syntax error is
        // passed on as one with the same message.
        throw UsageError(error.Message());
    }
    return steps;
}

// Short and long names count together, so "-o a --output b" is refused although each spelling
// stands there once. An absent option gives nullopt, which leaves the caller's default in place.
std::optional<std::string> atMostOnce(const QStringList& values, std::string_view spelling) {
    if (values.size() > 1) throw UsageError(std::string(spelling) + " is given more than once");
    if (values.isEmpty()) return std::nullopt;
    return fromQt(values.first());
}

int parseJobs(std::string_view text) {
    int jobs = 0;
    // from_chars takes no leading space or plus sign and stops at the first character that is not
    // a digit: "4x" gives 4 with `end` at the x, which the comparison below refuses. A number too
    // large for an int comes back as an error instead of wrapping round.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || jobs < 1)
        throw UsageError("--jobs needs a whole number of at least 1, not '" + std::string(text) +
                         "'");
    // At least 1 here, so the 0 in BatchOptions that means one per processor comes only from
    // leaving the option out.
    return jobs;
}

std::size_t parseMemoryLimit(std::string_view text) {
    // The qualifier is needed: without it the name would find this function, which would then call
    // itself.
    if (const std::optional<std::size_t> limit = formats::parseMemoryLimit(text)) return *limit;
    throw UsageError(
        "--memory-limit needs a number of bytes of at least 1, with K, M or G after it for "
        "kibibytes, mebibytes or gibibytes, not '" +
        std::string(text) + "'");
}

FormatChoice parseFormat(std::string_view text) {
    // An unknown name gives an empty result, not an exception, so the refusal is worded here
    // together with the names that are accepted.
    if (auto choice = formats::formatNamed(text)) return *choice;
    throw UsageError("unknown format '" + std::string(text) + "' (expected " +
                     formats::formatNamesForMessages() + ")");
}

int parseQuality(std::string_view text) {
    int quality = 0;
    // Read as strictly as the number of jobs: the whole text must be the number, so "90%" is
    // refused, as are 0 and 101, while 1 and 100 pass.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), quality);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || quality < 1 ||
        quality > 100)
        throw UsageError("--quality needs a whole number from 1 to 100, not '" + std::string(text) +
                         "'");
    return quality;
}

// Standard input is one stream: it can be a picture or a list of names, once.
void checkStandardStreams(const BatchOptions& options, const QStringList& lists) {
    // The inputs already include the names read from the lists, so a line "-" inside a list counts
    // as standard input too.
    const auto readsInput = [](const std::string& name) { return name == kStandardStream; };
    const auto pictures = std::ranges::count_if(options.inputs, readsInput);
    // Counted from the option's own values, because the inputs no longer tell which list they came
    // from. With "--files-from - -" there is one list and one picture, 1 + 1 = 2, and the line is
    // refused.
    const auto listed = std::ranges::count(lists, QString(kStandardStream));
    if (pictures + listed > 1)
        throw UsageError(
            "standard input (-) can be read only once: as one picture or as one "
            "--files-from list");
    if (options.outputFolder && pictures > 0)
        throw UsageError(
            "standard input (-) has no file name to write under in --output-dir; "
            "use --output FILE");
    // The name "-" has no extension to take a format from, so the format must be given.
    if (options.outputFile && *options.outputFile == kStandardStream && !options.format)
        throw UsageError("writing to standard output (--output -) needs --format FORMAT");
}

// When this returns there is at least one input and exactly one of outputFile and outputFolder is
// set, with a single input in the case of outputFile.
void checkComplete(const BatchOptions& options) {
    // Also reached when the only source of names was a list that held nothing but empty lines.
    if (options.inputs.empty()) throw UsageError("no input files");
    if (options.outputFile && options.outputFolder)
        throw UsageError("--output and --output-dir exclude each other");
    if (!options.outputFile && !options.outputFolder)
        throw UsageError("say where to write: --output FILE or --output-dir DIR");
    if (options.outputFile && options.inputs.size() > 1)
        throw UsageError("--output takes one input file; use --output-dir DIR for several");
}

}  // namespace

// Works in a fixed order: split the line, answer the informing options, report a parse error,
// convert the values, read the lists, then check the whole. The lists must come before the checks,
// which count the inputs.
BatchOptions parseCommandLine(const std::vector<std::string>& arguments) {
    // Qt's defaults are the conventions the help describes: options and inputs in any order,
    // "-sgrey" and "--step=grey", "--" ends the options, "-" is an input.
    QCommandLineParser parser;
    const OptionSet set;
    set.addTo(parser);
    QStringList line{"greylab-batch"};  // Qt skips the first entry as the program's name
    for (const std::string& argument : arguments) line.append(toQt(argument));
    // The outcome is kept and not acted on yet, because the informing options are looked at first.
    const bool parsed = parser.parse(line);

    BatchOptions options;
    // --help, --version and --list-formats answer even when the rest of the line is wrong.
    if (parser.isSet(set.help) || parser.isSet(set.version) || parser.isSet(set.listFormats)) {
        // Only the action is set; the other fields keep their defaults, and no value is checked or
        // list read.
        options.action = parser.isSet(set.help)      ? BatchOptions::Action::Help
                         : parser.isSet(set.version) ? BatchOptions::Action::Version
                                                     : BatchOptions::Action::ListFormats;
        return options;
    }
    if (!parsed) throw parseError(parser, arguments);

    options.steps = stepsInOrder(parser, set);
    options.outputFile = atMostOnce(parser.values(set.output), "--output");
    options.outputFolder = atMostOnce(parser.values(set.outputFolder), "--output-dir");
    // Unlike the options read through atMostOnce(), this one may be repeated and the last value
    // counts: "-j 2 -j 4" gives 4. Each value is still checked, so "-j x -j 4" is refused.
    for (const QString& jobs : parser.values(set.jobs)) options.jobs = parseJobs(fromQt(jobs));
    if (auto format = atMostOnce(parser.values(set.format), "--format"))
        options.format = parseFormat(*format);
    if (auto quality = atMostOnce(parser.values(set.quality), "--quality"))
        options.jpegQuality = parseQuality(*quality);
    if (auto limit = atMostOnce(parser.values(set.memoryLimit), "--memory-limit"))
        options.memoryLimit = parseMemoryLimit(*limit);
    // The inputs on the line come first, wherever they stand among the options; the lists' names
    // follow, list by list.
    for (const QString& input : parser.positionalArguments())
        options.inputs.push_back(fromQt(input));
    const QStringList lists = parser.values(set.filesFrom);
    for (const QString& list : lists)
        for (std::string& input : readFileList(fromQt(list)))
            options.inputs.push_back(std::move(input));
    checkStandardStreams(options, lists);
    checkComplete(options);
    return options;
}

// The help states the default quality in its text.
static_assert(formats::kDefaultJpegQuality == 92, "update --quality in helpText()");
// 2 × 2^30 = 2147483648 bytes, which the help writes as 2G.
static_assert(formats::kDefaultMemoryLimit == std::size_t{2} << 30,
              "update --memory-limit in helpText()");
// The help spells this number out in full, so a change of the constant has to be carried into the
// text by hand.
static_assert(formats::kMaxOptimisedJpegPixels == 16777216,
              "update the JPEG Huffman rule in helpText()");

namespace {

// The masks as the help lists them, one a line: row, short name, list text.
std::string maskTable() {
    std::string table;
    for (const FilterMask& mask : kFilterMaskTable) {
        std::string name(mask.shortName);
        // Pads to 12 characters but never cuts: a name of 6 gets 6 spaces, and a name longer than
        // 12 stays whole and pushes its list text to the right.
        name.resize(std::max<std::size_t>(name.size(), 12), ' ');
        table += "                    " + std::to_string(mask.row) + " " + name + " " +
                 std::string(mask.listText) + "\n";
    }
    table.pop_back();  // the text goes on with its own line break
    return table;
}

// `words` laid out from column `column` on, each line ending by column 84 and the next
// ones starting at column `indent`, as the help's option texts are.
std::string wrapped(const std::string& words, std::size_t column, std::size_t indent) {
    // `column` is the number of characters already on the current line, so a caller that continues
    // a line passes that line's length so far.
    constexpr std::size_t kLastColumn = 84;
    std::string text;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::size_t length = end - start;
        // `text` is empty only before the first word, which therefore gets neither a space nor a
        // line break in front of it, however far right it starts.
        if (!text.empty()) {
            // The 1 is the space before the word. At column 78 a word of 5 letters ends at 78 + 1
            // + 5 = 84 and stays; one of 6 goes to the next line. A word too long for any line is
            // not split.
            if (column + 1 + length > kLastColumn) {
                text += "\n" + std::string(indent, ' ');
                column = indent;
            } else {
                text += ' ';
                ++column;
            }
        }
        text.append(words, start, length);
        column += length;
        // Skips the space; after the last word this passes the end of `words` and the loop stops.
        start = end + 1;
    }
    return text;
}

}  // namespace

// The raw literals are laid out by hand and only the pieces passed to wrapped() are broken into
// lines here. The names after --format start at column 48, which is the 26 columns before the
// option's text and the 22 characters of "write every result as ", and go on at column 26. A
// closing bracket directly followed by a double quote ends a raw literal, so the fixed text must
// not contain that pair.
std::string helpText() {
    return R"(Usage: greylab-batch [OPTION]... INPUT...

Applies the steps of greylab's windows to picture files, each file on its own, in
parallel, and writes each result.

)" +
           wrapped("Inputs: " + readFormatNames() +
                       " files, told apart by their content; a name ending in .bmp (any case) "
                       "is read as a BMP, exactly as greylab opens it. \"-\" reads one picture "
                       "from standard input.",
                   0, 0) +
           R"(
PNM is every netpbm kind: plain and raw PBM, PGM and PPM, and PAM of the
GRAYSCALE, BLACKANDWHITE or RGB tuple type, with or without alpha; of a stream of
several pictures the first is read.
Every picture is processed as 8-bit RGB: grey pictures get three equal channels,
palettes are expanded, a PBM's 1 is black, and a picture is put upright as its file
says it is stored (the EXIF orientation of a JPEG, PNG or WebP, a TIFF's Orientation
tag, a HEIF's irot and imir, a JPEG XL's orientation).
  16-bit samples and other maxvals are rounded to the nearest 8-bit value:
    v8 = floor((v * 255 + floor(maxval / 2)) / maxval)   (16-bit: maxval = 65535)
  transparency is laid over white at full precision and rounded once:
    v8 = floor((n * 255 + floor(M * M / 2)) / (M * M)),  n = c * a + M * (M - a)
    with M = 255, 65535 or a PAM's maxval; premultiplied TIFF alpha gives
    min(M, c + M - a), rounded to 8 bits by the rule above

Steps, applied in the order given to every input:
  grey            grey tone: grey = floor((B + G + R) / 3) ("gray" works too)
                  (refused for a BMP that is not 24-bit)
  threshold=T     white where the grey value is at least T, black elsewhere;
                  T is any whole number (T <= 0: all white, T > 255: all black)
  filter=MASK     a 3x3 mask over the grey image; MASK is the list row 0-9, the
                  row's text in any case or its short name:
)" + maskTable() +
           R"(
  threshold and filter work on the grey image, so grey must come before them.

Options:
  -s, --step STEP         add one step (repeatable)
      --steps LIST        add several steps, separated by commas
  -o, --output FILE       write the result to FILE (one input only); "-" writes it
                          to standard output (needs --format)
  -d, --output-dir DIR    write each result to DIR under its input's file name;
                          DIR is made if missing
      --format FORMAT     write every result as )" +
           wrapped(formats::formatNamesForMessages(), 48, 26) + R"(
      --quality N         JPEG, WebP and AVIF quality, 1 (smallest) to 100 (best);
                          default: 92 for JPEG, lossless WebP and AVIF
      --files-from FILE   also read input names from FILE, one a line ("-": standard
                          input); empty lines are skipped
  -j, --jobs N            process N files at a time (default: one per processor);
                          with fewer files at a time than processors, each file is
                          read and written on two threads
      --memory-limit SIZE
                          the memory one file's decoding library may take besides
                          the picture, in bytes or with K, M or G (default: 2G); a
                          WebP, HEIF or JPEG XL file estimated to need more is
                          refused before it is decoded
      --list-formats      list the formats read and written, one a line, and exit
  -h, --help              show this help and exit
  -V, --version           show the version and exit

)" +
           wrapped(
               "Output formats: with --format, that format. Otherwise -o FILE takes the format "
               "its extension names (" +
                   formats::outputExtensions() +
                   ", any case) and BMP for any other name; -d keeps each input's "
                   "format and name (with --format the extension is replaced; a HEIC "
                   "input is written as AVIF, and " +
                   readOnlyFormatNames() +
                   " inputs need --format, as they are read only). A BMP input written "
                   "as BMP keeps its depth and header form; other pictures become "
                   "24-bit BMP files. PNG, JPEG and TIFF are written with one grey "
                   "channel when every pixel's three channels are equal (as after "
                   "grey), else as RGB, and so is AVIF; pgm, ppm and pnm all write a "
                   "PGM when grey, else a PPM. TIFF is deflate-compressed. A JPEG of up "
                   "to 16777216 pixels (16 MP) gets Huffman tables optimised for it; a "
                   "larger one the standard tables, so that it streams. A file is "
                   "written through a temporary file beside it (one without a name "
                   "where the file system allows), put in place when complete; "
                   "standard output only gets a complete picture.",
               0, 0) +
           R"(

A file that fails gets one line "FILE: message" on standard error and no output; the
other files go on. A progress bar is drawn on standard error when it is a terminal.

Exit status: 0 every file succeeded, 1 at least one file failed, 2 usage error,
128 + N stopped by signal N (SIGHUP 129, SIGINT 130, SIGTERM 143): each result is
then complete or absent, and a last message on standard error names those written.

Examples:
  greylab-batch --step grey -o grey.png photo.jpg
  greylab-batch --steps grey,threshold=100 -o bw.bmp photo.bmp
  greylab-batch -s grey -s "filter=)" +
           std::string(kFilterMaskTable[3].listText) + R"(" -d edges/ scans/*.tif
  greylab-batch --steps grey,filter=smooth,threshold=128 --format png -j 2 -d out/ *.jpg
  find scans -name '*.png' | greylab-batch -s grey --files-from - -d out/
  greylab-batch -s grey --format png -o - - < photo.jpg > grey.png
)";
}

// The literals are joined at compile time, so the version has to be a macro that expands to a
// quoted string.
std::string versionText() { return "greylab-batch " GREYLAB_VERSION "\n"; }

}  // namespace greylab::batch
