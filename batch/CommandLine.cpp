#include "CommandLine.h"

#include <charconv>
#include <string_view>

#include "UsageError.h"

#ifndef GREYLAB_VERSION
#define GREYLAB_VERSION "unknown"
#endif

namespace greylab::batch {

namespace {

enum class Option { Step, Steps, Output, OutputFolder, Jobs, Help, Version };

struct OptionName {
    std::string_view longName;
    char shortName;
    Option option;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"step", 's', Option::Step, true},        {"steps", '\0', Option::Steps, true},
    {"output", 'o', Option::Output, true},    {"output-dir", 'd', Option::OutputFolder, true},
    {"jobs", 'j', Option::Jobs, true},        {"help", 'h', Option::Help, false},
    {"version", 'V', Option::Version, false},
};

const OptionName* findLong(std::string_view name) {
    for (const auto& o : kOptions)
        if (o.longName == name) return &o;
    return nullptr;
}

const OptionName* findShort(char name) {
    for (const auto& o : kOptions)
        if (name != '\0' && o.shortName == name) return &o;
    return nullptr;
}

int parseJobs(std::string_view text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || jobs < 1)
        throw UsageError("--jobs needs a whole number of at least 1, not '" + std::string(text) +
                         "'");
    return jobs;
}

void setOnce(std::optional<std::string>& slot, const std::string& value, std::string_view what) {
    if (slot) throw UsageError(std::string(what) + " is given more than once");
    slot = value;
}

void apply(BatchOptions& options, Option option, const std::string& value) {
    switch (option) {
        case Option::Step:
            options.steps.push_back(parseStep(value));
            break;
        case Option::Steps:
            for (const Step& step : parseStepList(value)) options.steps.push_back(step);
            break;
        case Option::Output:
            setOnce(options.outputFile, value, "--output");
            break;
        case Option::OutputFolder:
            setOnce(options.outputFolder, value, "--output-dir");
            break;
        case Option::Jobs:
            options.jobs = parseJobs(value);
            break;
        case Option::Help:
            options.action = BatchOptions::Action::Help;
            break;
        case Option::Version:
            options.action = BatchOptions::Action::Version;
            break;
    }
}

bool asksForInformation(const std::vector<std::string>& arguments) {
    for (const auto& a : arguments) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h" || a == "--version" || a == "-V") return true;
    }
    return false;
}

void checkComplete(const BatchOptions& options) {
    if (options.inputs.empty()) throw UsageError("no input files");
    if (options.outputFile && options.outputFolder)
        throw UsageError("--output and --output-dir exclude each other");
    if (!options.outputFile && !options.outputFolder)
        throw UsageError("say where to write: --output FILE or --output-dir DIR");
    if (options.outputFile && options.inputs.size() > 1)
        throw UsageError("--output takes one input file; use --output-dir DIR for several");
}

}  // namespace

BatchOptions parseCommandLine(const std::vector<std::string>& arguments) {
    BatchOptions options;
    // --help and --version answer even when the rest of the line is wrong.
    if (asksForInformation(arguments)) {
        for (const auto& a : arguments) {
            if (a == "--") break;
            if (a == "--help" || a == "-h") {
                options.action = BatchOptions::Action::Help;
                break;
            }
            if (a == "--version" || a == "-V") options.action = BatchOptions::Action::Version;
        }
        return options;
    }

    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto valueFor = [&](const std::string& spelling) -> std::string {
            if (i + 1 >= arguments.size())
                throw UsageError("option " + spelling + " needs a value");
            return arguments[++i];
        };

        if (optionsEnded || argument == "-" || argument.size() < 2 || argument[0] != '-') {
            options.inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            const auto equals = argument.find('=');
            const std::string name = argument.substr(2, equals - 2);
            const OptionName* o = findLong(name);
            if (o == nullptr) throw UsageError("unknown option '--" + name + "'");
            if (!o->takesValue && equals != std::string::npos)
                throw UsageError("option '--" + name + "' takes no value");
            const std::string value = !o->takesValue                ? std::string()
                                      : equals != std::string::npos ? argument.substr(equals + 1)
                                                                    : valueFor("'--" + name + "'");
            apply(options, o->option, value);
        } else {
            const OptionName* o = findShort(argument[1]);
            if (o == nullptr) throw UsageError("unknown option '" + argument.substr(0, 2) + "'");
            if (!o->takesValue && argument.size() > 2)
                throw UsageError("option '" + argument.substr(0, 2) + "' takes no value");
            const std::string value = !o->takesValue        ? std::string()
                                      : argument.size() > 2 ? argument.substr(2)
                                                            : valueFor("'" + argument + "'");
            apply(options, o->option, value);
        }
    }
    checkComplete(options);
    return options;
}

std::string helpText() {
    return R"(Usage: greylab-batch [OPTION]... INPUT.bmp...

Applies the steps of greylab's windows to 24-bit BMP files, each file on its own, in
parallel, and writes each result as a BMP file.

Steps, applied in the order given to every input:
  grey            grey tone: the average of blue, green and red ("gray" works too)
                  (refused for a picture that is not 24-bit)
  threshold=T     white where the grey value is at least T, black elsewhere;
                  T is any whole number (T <= 0: all white, T > 255: all black)
  filter=MASK     a 3x3 mask over the grey image; MASK is the list row 0-9, the row's
                  text in any case or its short name:
                    0 smooth       Smooth Filter
                    1 prewitt-x    Prewitt Edge Detector X
                    2 prewitt-y    Prewitt Edge Detector Y
                    3 sobel-x      Sobel Edge Detector X
                    4 sobel-y      Sobel Edge Detector Y
                    5 frei-chen-x  Frei & Chen Gradient Filter X
                    6 frei-chen-y  Frei & Chen Gradient Filter Y
                    7 laplacian-1  Laplacian I
                    8 laplacian-2  Laplacian II
                    9 unsharp      Unsharp Filter
  threshold and filter work on the grey image, so grey must come before them.

Options:
  -s, --step STEP         add one step (repeatable)
      --steps LIST        add several steps, separated by commas
  -o, --output FILE       write the result to FILE (one input only)
  -d, --output-dir DIR    write each result to DIR under its input's file name;
                          DIR is made if missing
  -j, --jobs N            process N files at a time (default: one per processor)
  -h, --help              show this help and exit
  -V, --version           show the version and exit

A file that fails gets one line "FILE: message" on standard error and no output; the
other files go on. A progress bar is drawn on standard error when it is a terminal.

Exit status: 0 every file succeeded, 1 at least one file failed, 2 usage error.

Examples:
  greylab-batch --step grey -o grey.bmp photo.bmp
  greylab-batch --steps grey,threshold=100 -o bw.bmp photo.bmp
  greylab-batch -s grey -s "filter=Sobel Edge Detector X" -d edges/ scans/*.bmp
  greylab-batch --steps grey,filter=smooth,filter=unsharp,threshold=128 -j 2 -d out/ *.bmp
)";
}

std::string versionText() { return "greylab-batch " GREYLAB_VERSION "\n"; }

}  // namespace greylab::batch
