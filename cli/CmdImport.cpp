// jovtool import: any picture (GIF, PNG, JPEG, BMP, WebP; still or animated; any size) or a few
// seconds of a video clip made into the GIF a template stores, fitted to the platform's size and
// reduced to one palette, written as that GIF or as a template file by the window's Save rules.
// With several pictures, -o names a folder that receives NAME.jov for each, as batch create does.
#include "app/FileNames.h"
#include "app/PictureLoading.h"
#include "cli/Batch.h"
#include "cli/CliCommon.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "convert/Import.h"
#include "convert/OptionText.h"
#include "convert/VideoClip.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/Platforms.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
// Turns a parsed import command line into one GIF or template per picture. RunImport fills an
// ImportRun through ParseOptions, tells the kind of output from -o and hands over to RunSingle or
// RunBatch. Both go through ImportOne, which imports the picture, writes the output and fills an
// ImportDone; a refusal travels back as a Failure and decides the message and the exit status. The
// ImportRun stays as parsed, so a batch can share it between pictures, while the ImportDone
// belongs to the picture under way and is what DoneJson reads.
enum class OutputKind
{
    Gif,
    Template,
};

// The settings of one command, handed on as const after ParseOptions so that one picture of a
// batch cannot change what the next one gets.
struct ImportRun
{
    // The cut and the window in here are not final: ImportOne settles them per picture in a copy,
    // because the cut may depend on the output's kind.
    ImportOptions options;
    std::optional<TypedRect> window; // as --window gives it
    // In a batch this also replaces the line per template by one object printed at the end.
    bool json = false;
    // Whether the window is cut: given (--cut, --no-cut), or by the output's kind (a template
    // cuts, a GIF only when --window places the window).
    std::optional<bool> cut;
    bool quiet = false; // no progress line, no summary
};

// The window's values as the import takes them: a value past 32 bits still lies outside every
// image once clamped, and the refusal quotes the text as given.
TransparentWindow WindowOption(const TypedRect& window)
{
    // Clamping keeps the side on which a value is out of range, which a plain cast would not:
    // 4294967296 would wrap to 0 and look like a valid position, whereas here it becomes
    // 2147483647.
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return TransparentWindow{clamp(window.x), clamp(window.y), clamp(window.w), clamp(window.h)};
}

// What one picture became, for the summary and --json.
struct ImportDone
{
    // The caller sets input, output and kind before ImportOne runs; ImportOne fills in the members
    // below them.
    std::string input;
    std::string output;
    OutputKind kind = OutputKind::Gif;
    ImportResult result;
    // The window the import settled on, copied from the result; it may differ from ImportRun's
    // window, which is empty when --window is not given.
    TransparentWindow window;
    // The size of the written file, not of the GIF inside it; 0 when the file cannot be opened
    // again or reports no size.
    uint64_t fileBytes = 0;
};

// Gives the stable word that goes into a Failure beside the readable reason, so scripts can match
// on it; changing a string changes the command's output.
const char* ProblemCode(ImportProblem problem)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when ImportProblem grows.
    switch (problem) {
    case ImportProblem::CannotRead:
        return "read_failed";
    case ImportProblem::NotAPicture:
        return "not_a_picture";
    case ImportProblem::Damaged:
        return "does_not_decode";
    case ImportProblem::TooLarge:
        return "too_large";
    case ImportProblem::BadOption:
        return "bad_option_value";
    case ImportProblem::WindowOutside:
        return "window_does_not_fit";
    case ImportProblem::OutOfMemory:
        return "out_of_memory";
    case ImportProblem::NotReduced:
        return "colours_not_reduced";
    case ImportProblem::DoesNotFit:
        return "does_not_fit";
    case ImportProblem::Cancelled:
        return "cancelled";
    // None is not a failure, so it shares the general word below with a value that matches no
    // enumerator.
    case ImportProblem::None:
        break;
    }
    return "failed";
}

// The template: the imported GIF judged by Load GIF's own rules, with the window the import made
// it for, written by the Save rules.
bool WriteTemplate(CGifLoader& loader, ImportDone* done, Failure* failure)
{
    // The GIF is judged from memory, before the output is touched, so a GIF the loader refuses
    // leaves no template behind.
    const GifLoad loaded = loader.ReadBytes(done->result.gif);
    if (!loaded) {
        *failure = GifFailure(done->input, loaded.error);
        return false;
    }
    // The platform is the one the loader found for the GIF, not result.platform, while the window
    // comes from done. ImportOne must therefore have set done->window before it calls this. An
    // empty string from the writer means success.
    if (std::string problem = WriteTemplateOutput(done->output, *loaded.value->platform,
                                                  done->window, done->result.gif);
        !problem.empty()) {
        *failure = WriteFailure(done->output, problem);
        return false;
    }
    return true;
}

// One input as done says; loader judges a template's GIF (a batch keeps one for every input).
bool ImportOne(const ImportRun& run, CGifLoader& loader, ImportDone* done, Failure* failure)
{
    // A bad input path is refused first, before the costlier decoding starts.
    if (!CheckInputFile(done->input, failure))
        return false;
    // A copy, because run is shared by the pictures of a batch and the next two steps write into
    // it.
    ImportOptions options = run.options;
    // An explicit --cut or --no-cut wins. Otherwise a template gives true, a GIF with --window
    // gives true and a GIF without it gives false.
    options.cut = run.cut.value_or(done->kind == OutputKind::Template || run.window.has_value());
    if (run.window)
        options.window = WindowOption(*run.window);
    // Stored in done rather than in a local, since WriteTemplate and DoneJson read the result from
    // there later.
    done->result = ImportPictureFile(done->input, options);
    const ImportResult& result = done->result;
    if (!result.Ok()) {
        // A crop that does not fit the picture is a bad option value, as a window is.
        const bool usage = result.problem == ImportProblem::BadOption ||
                           result.problem == ImportProblem::WindowOutside;
        // The import's own reason serves unless the window was refused for a known platform; that
        // text is then made anew below.
        std::string reason = result.reason;
        if (const PlatformSpec* platform = ImportPlatformSpec(result.platform);
            result.problem == ImportProblem::WindowOutside && platform != nullptr) {
            // PlaceTypedWindow is called for its message alone, so the window it places is
            // dropped. It gets the numbers as typed: for an X of 5000000000 the import saw the
            // clamped 2147483647, which the user never wrote.
            TransparentWindow unused;
            reason = PlaceTypedWindow(*run.window, *platform, &unused);
        }
        *failure = Failure{done->input, ProblemCode(result.problem), reason, result.diagnostic,
                           usage ? kExitUsage : kExitFailure};
        return false;
    }
    // This has to come before WriteTemplate, which stores done->window in the template.
    done->window = result.window;
    if (done->kind == OutputKind::Template) {
        if (!WriteTemplate(loader, done, failure))
            return false;
    } else if (std::string problem = WriteWholeFile(done->output, result.gif); !problem.empty()) {
        *failure = WriteFailure(done->output, problem);
        return false;
    }
    // The picture was imported, but the user should know what it lacked.
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "%s\n", OneLine(done->input + ": warning: " + warning).c_str());
    // The size is read back from the written file, because a template holds more than the GIF.
    // From here on nothing fails the import: the output is already written, so a file that cannot
    // be opened leaves -1 here and 0 in fileBytes.
    int64_t size = -1;
    CFileHandle written;
    if (written.OpenForRead(done->output.c_str()) == 0)
        size = written.Size();
    done->fileBytes = size > 0 ? uint64_t(size) : 0;
    return true;
}

// What the framing and timing options did: the turn, the frames kept, the timing.
std::string FramingJson(const ImportRun& run, const ImportResult& r)
{
    // The options supply what was asked and the result what came of it. The frame range is taken
    // from the result, so an open range such as 3- appears with both of its ends as the import
    // resolved them.
    const ImportOptions& o = run.options;
    // Empty when there is no flip to name, which the JSON shows as null instead of an empty
    // string.
    const std::string flip = FlipName(o.turn);
    // The text starts with a comma because DoneJson splices it in after loop_count, inside an
    // object that is already open. The frame_step here is the one asked for; the one a size search
    // settled on appears under chosen.
    return ", \"rotate\": " + std::to_string(o.turn.rotate) +
           ", \"flip\": " + (flip.empty() ? std::string("null") : JsonString(flip)) +
           ", \"frames\": [" + std::to_string(r.frames.first) + ", " +
           std::to_string(r.frames.last) + "], \"frame_step\": " + std::to_string(o.frameStep) +
           ", \"frames_kept\": " + std::to_string(r.framesKept) +
           ", \"reverse\": " + (o.reverse ? "true" : "false") +
           ", \"ping_pong\": " + (o.pingPong ? "true" : "false") +
           ", \"speed\": " + FormatString("%g", o.speed) +
           ", \"duration\": " + std::to_string(r.duration);
}

// Builds one complete object, which RunSingle prints by itself and RunBatch puts into its files
// array. It needs a done that ImportOne has filled successfully, since sizes, window and warnings
// come from there.
std::string DoneJson(const ImportRun& run, const ImportDone& done)
{
    const ImportResult& r = done.result;
    // gif_bytes counts the GIF in memory and bytes the file on disk, so for a template the two
    // differ. A picture without a loop count gives null, which keeps it apart from 0, the count
    // that means forever. The warnings array is left open for the loop below.
    std::string json =
        "{" + JsonNameMembers("input", ShownName(done.input)) + ", " +
        JsonNameMembers("output", done.output) +
        ", \"output_kind\": " + (done.kind == OutputKind::Template ? "\"template\"" : "\"gif\"") +
        ", \"input_format\": " + JsonString(FormatName(r.inputFormat)) + ", \"input_container\": " +
        (r.inputContainer.empty() ? std::string("null") : JsonString(r.inputContainer)) +
        ", \"input_width\": " + std::to_string(r.inputWidth) +
        ", \"input_height\": " + std::to_string(r.inputHeight) +
        ", \"frames_in\": " + std::to_string(r.framesIn) +
        ", \"frames_out\": " + std::to_string(r.framesOut) +
        ", \"platform\": " + JsonString(ImportPlatformName(r.platform)) +
        ", \"width\": " + std::to_string(r.width) + ", \"height\": " + std::to_string(r.height) +
        ", \"mode\": " + JsonString(FitModeName(run.options.mode)) +
        ", \"colors\": " + std::to_string(r.colors) +
        ", \"dither\": " + (run.options.dither ? "true" : "false") +
        ", \"transparent\": " + (r.transparent ? "true" : "false") + ", \"loop_count\": " +
        (r.loopCount == kNoLoopCount ? "null" : std::to_string(r.loopCount)) + FramingJson(run, r) +
        ", \"gif_bytes\": " + std::to_string(r.gif.size()) +
        ", \"bytes\": " + std::to_string(done.fileBytes) + ", \"warnings\": [";
    // The separator goes before the elements after the first, so two warnings give one comma and
    // none gives an empty array.
    for (size_t i = 0; i < r.warnings.size(); ++i)
        json += (i == 0 ? "" : ", ") + JsonString(r.warnings[i]);
    json += "]";
    // A limit above 0 means that --max-bytes was given; without it no sizes were tried and the
    // chosen member is left out altogether.
    if (run.options.maxBytes > 0) {
        // %g prints six significant digits and drops trailing zeros, so 20.0 becomes 20. Its
        // longest results, such as -1.23457e+308, take 13 characters and fit with room to spare.
        char lossy[32];
        std::snprintf(lossy, sizeof lossy, "%g", r.lossyTolerance);
        // colors and bytes repeat values given further up, so that the outcome of the search can
        // be read from this one object.
        json += ", \"max_bytes\": " + std::to_string(run.options.maxBytes) +
                ", \"chosen\": {\"colors\": " + std::to_string(r.colors) + ", \"lossy\": " + lossy +
                ", \"frame_step\": " + std::to_string(r.frameStep) +
                ", \"bytes\": " + std::to_string(r.gif.size()) +
                FormatString(", \"score\": %.4f", r.likeness) +
                ", \"trials\": " + std::to_string(r.sizeTrials) + "}";
    }
    // Written for a GIF as well, whether or not it was cut; the cut member that follows tells
    // whether the picture is transparent there.
    const TransparentWindow& w = done.window;
    json += ", \"window\": [" + std::to_string(w.x) + ", " + std::to_string(w.y) + ", " +
            std::to_string(w.w) + ", " + std::to_string(w.h) + "]";
    // The std::string is needed because two character pointers cannot be joined with a plus sign.
    json += std::string(", \"cut\": ") + (r.cut ? "true" : "false");
    return json + "}";
}

// Gives a picture that failed its own entry in the batch's files array, next to the DoneJson
// objects of those that succeeded.
std::string FailureJson(const Failure& failure)
{
    return FailureObjectJson(failure);
}

// Imports one picture to one named output. On success it prints nothing unless --json is given, so
// a GIF sent to standard output is not followed by a summary.
int RunSingle(const ImportRun& run, const std::string& input, const std::string& output,
              OutputKind kind)
{
    ImportDone done;
    done.input = input;
    done.output = output;
    done.kind = kind;
    Failure failure;
    // A single import needs the loader for a template only, but ImportOne takes one for either
    // kind.
    CGifLoader loader;
    // Fail reports the failure and supplies the exit status, which ImportOne set to the usage
    // status for a bad option value and to the general failure status for other refusals of the
    // import.
    if (!ImportOne(run, loader, &done, &failure))
        return Fail(failure);
    if (run.json)
        std::printf("%s\n", DoneJson(run, done).c_str());
    return kExitOk;
}

// Imports the pictures into a folder as templates. RunTemplateBatch drives the loop and calls back
// three times over: to make one output, after a success and after a failure. The callbacks share
// done, objects and loader by reference, so they may run only while this call lasts.
int RunBatch(const ImportRun& run, const std::vector<std::string>& inputs,
             const std::string& folder)
{
    // One JSON object per picture, in the order the callbacks run, kept until the end because the
    // counts come before the array in the output.
    std::vector<std::string> objects;
    ImportDone done; // the input under way
    CGifLoader loader;
    const BatchOutcome outcome = RunTemplateBatch(
        inputs, folder, run.quiet,
        [&](const std::string& input, const std::string& output, Failure* failure) {
            // Starts afresh so that nothing of the previous picture, such as its warnings or
            // window, shows up in this one's object.
            done = ImportDone{};
            done.input = input;
            done.output = output;
            // A folder receives templates whatever the pictures are, so by default their windows
            // are cut.
            done.kind = OutputKind::Template;
            return ImportOne(run, loader, &done, failure);
        },
        [&](const std::string& input, const std::string& output) {
            // Reads done as the first callback left it, so it must run before the next picture is
            // started.
            if (run.json)
                objects.push_back(DoneJson(run, done));
            else
                std::printf("%s\n", OneLine(ShownName(input) + " -> " + output).c_str());
            // When stdout is a file or a pipe it is buffered; flushing here shows the line at once
            // and keeps it in order with messages on stderr.
            std::fflush(stdout);
        },
        [&](const Failure& failure) {
            // In text mode nothing is added here; the names of the failed pictures are listed in
            // the summary below.
            if (run.json)
                objects.push_back(FailureJson(failure));
        });
    // --json takes precedence over --quiet: the object is printed even when the progress line and
    // the summary are switched off.
    if (run.json) {
        std::string json = "{" + JsonNameMembers("output", folder) +
                           ", \"imported\": " + std::to_string(outcome.made) +
                           ", \"failed\": " + std::to_string(outcome.failed.size()) +
                           ", \"files\": [";
        for (size_t i = 0; i < objects.size(); ++i)
            json += (i == 0 ? "" : ", ") + objects[i];
        std::printf("%s]}\n", json.c_str());
    } else if (!run.quiet) {
        // The total is the number of pictures given, so with three pictures of which one fails the
        // line begins with 2 of 3 imported and ends with 1 failed.
        std::printf("%zu of %zu imported into %s, %zu failed\n", outcome.made, inputs.size(),
                    folder.c_str(), outcome.failed.size());
        for (const std::string& picture : outcome.failed)
            std::printf("failed: %s\n", OneLine(ShownName(picture)).c_str());
    }
    std::fflush(stdout);
    // The status comes from the batch as a whole, so a failed picture can show in it although
    // others were imported.
    return outcome.status;
}

// The option's value parsed by parser (OptionText.h) when given; "--option reason" when refused.
template <typename Value>
std::string ParseGiven(const CCommandLine& line, const char* option,
                       std::string (*parser)(const std::string&, Value*), Value* value)
{
    // An option that is not given leaves value alone, which is how the defaults in ImportOptions
    // survive.
    if (!line.Has(option))
        return std::string();
    // Value is deduced from the parser and from the pointer, so both must name exactly the same
    // type or the call does not compile.
    const std::string problem = parser(line.Value(option), value);
    return problem.empty() ? problem : std::string(option) + " " + problem;
}

// --fps, --start and --duration into the clip's range; a usage failure's message, else "".
std::string ParseClipOptions(const CCommandLine& line, ClipRange* clip)
{
    // The braced list is evaluated from left to right and in full before the loop starts. Later
    // options are thus parsed even after an earlier one is refused, but the message returned is
    // that of the first refusal.
    for (const std::string& problem :
         {ParseGiven(line, "--fps", ParseFpsOption, &clip->fps),
          ParseGiven(line, "--start", ParseStartOption, &clip->start),
          ParseGiven(line, "--duration", ParseDurationOption, &clip->duration)})
        if (!problem.empty())
            return problem;
    return std::string();
}

// The framing and timing options, each parsed by the import's own parser; the first refusal as
// "--option: reason", else "".
std::string ParseFramingOptions(const CCommandLine& line, ImportOptions* o)
{
    // Takes the parser as a callable of the text alone, so that a caller can bind its own target.
    // ParseGiven cannot do this for --flip, which writes to the whole turn, or for --loop, which
    // needs a step of its own.
    const auto parse = [&line](const char* option, auto parser) -> std::string {
        if (!line.Has(option))
            return std::string();
        const std::string problem = parser(line.Value(option));
        return problem.empty() ? problem : std::string(option) + ": " + problem;
    };
    // The entries run in the order written, so --rotate is stored in o->turn before --flip works
    // on the same turn, wherever the user put them.
    const std::string problems[] = {
        parse("--rotate", [o](const std::string& t) { return ParseRotation(t, &o->turn.rotate); }),
        parse("--flip", [o](const std::string& t) { return ParseFlip(t, &o->turn); }),
        parse("--frames", [o](const std::string& t) { return ParseFrameRange(t, &o->frames); }),
        parse("--frame-step",
              [o](const std::string& t) { return ParseFrameStep(t, &o->frameStep); }),
        parse("--speed", [o](const std::string& t) { return ParseSpeed(t, &o->speed); }),
        parse("--loop",
              [o](const std::string& t) {
                  // Parsed into a local first, so o->loop is assigned only from a value that was
                  // accepted and otherwise keeps its initial state.
                  int32_t loop = 0;
                  std::string problem = ParseLoop(t, &loop);
                  if (problem.empty())
                      o->loop = loop;
                  return problem;
              }),
    };
    for (const std::string& problem : problems)
        if (!problem.empty())
            return problem;
    // These are switches without a value, so their presence decides and there is nothing to
    // refuse.
    o->reverse = line.Has("--reverse");
    o->pingPong = line.Has("--ping-pong");
    return std::string();
}

// The options into run; a usage failure's message when one is malformed, else "".
std::string ParseOptions(const CCommandLine& line, ImportRun* run)
{
    // A reference, so the parsers below write straight into run. After a refusal run may be partly
    // filled, and RunImport then stops without using it.
    ImportOptions& o = run->options;
    for (const std::string& problem :
         {ParseGiven(line, "--platform", ParsePlatformOption, &o.platform),
          ParseGiven(line, "--mode", ParseModeOption, &o.mode),
          ParseGiven(line, "--background", ParseBackgroundOption, &o.background),
          ParseGiven(line, "--settle", ParseSettleOption, &o.settle)})
        if (!problem.empty())
            return problem;
    for (const std::string& problem :
         {ParseGiven(line, "--crop", ParseCropOption, &o.crop),
          ParseGiven(line, "--colors", ParseColorsOption, &o.colors),
          ParseGiven(line, "--max-bytes", ParseMaxBytesOption, &o.maxBytes)})
        if (!problem.empty())
            return problem;
    if (std::string problem = ParseFramingOptions(line, &o); !problem.empty())
        return problem;
    // The option is negative and the member positive: dithering is on unless it is switched off.
    o.dither = !line.Has("--no-dither");
    if (std::string problem = ParseWindowOption(line, &run->window); !problem.empty())
        return problem;
    run->json = line.Has("--json");
    if (line.Has("--cut") && line.Has("--no-cut"))
        return "--cut and --no-cut cannot be given together";
    // With neither option run->cut stays empty, which differs from false: ImportOne then decides
    // by the output's kind. --cut stores true and --no-cut stores false.
    if (line.Has("--cut") || line.Has("--no-cut"))
        run->cut = line.Has("--cut");
    run->quiet = line.Has("--quiet");
    return ParseClipOptions(line, &o.clip);
}

// Checks the options first, then what they mean together, then the output path, so a usage mistake
// is reported before a picture is opened.
int RunImport(const CCommandLine& line)
{
    ImportRun run;
    if (const std::string problem = ParseOptions(line, &run); !problem.empty())
        return Fail(UsageFailure(problem));
    const std::vector<std::string>& inputs = line.Operands();
    const std::string output = line.Value("-o");
    if (const std::string conflict = StandardOutputConflict(line); !conflict.empty())
        return Fail(UsageFailure(conflict));
    // Only a folder that exists already counts; a name that is missing is treated as a file name
    // and checked by its extension.
    const bool folder = GetPathKind(output.c_str()) == PathKind::Directory;
    // One picture with a folder also takes the batch path, so its JSON has the files array and not
    // the single object.
    if (inputs.size() > 1 || folder) {
        if (!folder)
            return Fail(
                UsageFailure("with several pictures, -o names an existing folder: " + output));
        return RunBatch(run, inputs, output);
    }
    // Decided by the extension alone: OUT.jov gives a template, OUT.gif or - gives a GIF, and
    // another name is refused before the import begins.
    OutputKind kind = OutputKind::Gif;
    // Standard output receives the GIF.
    if (PathHasExtension(output, ".jov"))
        kind = OutputKind::Template;
    else if (!PathHasExtension(output, ".gif") && !IsStandardOutput(output))
        return Fail(UsageFailure("-o names OUT.gif, OUT.jov or an existing folder: " + output));
    return RunSingle(run, inputs.front(), output, kind);
}

// Constructed during static initialisation, which ties the command's name, its help and its
// options to RunImport. The option names must match the strings looked up by the parsing functions
// above. The defaults quoted in the help, such as 256 colours or 15 frames a second, are not set
// in RunImport or its parsers, so a change to them needs this text changed too.
const CCommandRegistration kImport(
    {"import",
     {"import PICTURE -o OUT.gif|OUT.jov [--platform pocket-pc|smartphone|auto] "
      "[--mode fill|fit|stretch] [--background RRGGBB|transparent] [--settle RRGGBB] "
      "[--crop X,Y,W,H] "
      "[--colors N] [--no-dither] [--max-bytes N] [--rotate 90|180|270] "
      "[--flip horizontal|vertical] [--frames A-B] [--frame-step N] [--reverse] [--ping-pong] "
      "[--speed F] [--loop N|forever] [--fps N] [--start T] [--duration D] [--window X,Y,W,H] "
      "[--cut|--no-cut] [--json]",
      "import PICTURE... -o DIR [--quiet] [options]"},
     "make a template GIF or template file from any picture or video clip",
     "Reads a GIF, PNG, JPEG, BMP or WebP picture, still or animated, of any size, or a video "
     "clip (MP4, MOV, WebM, MKV or whatever else the system's FFmpeg libraries read: the first 5 "
     "seconds unless --start and --duration say otherwise, at --fps frames a second, turned "
     "upright by its rotation; the format is found by content), fits it to the platform's size "
     "(218x172 Pocket PC, 176x180 SmartPhone) "
     "(scaling between the stored values and linear light), reduces all its frames to one palette "
     "of at most N colours (256 unless "
     "--colors gives fewer; dithered unless --no-dither) and writes the GIF a template stores: "
     "the loop count and every delay are kept unless the options below change them, later frames "
     "keep only what changes, and a pixel may take a colour of nearly its lightness and a "
     "slightly different hue where that compresses better. The steps run in this order, whatever "
     "the order of the options: the "
     "EXIF orientation, --rotate and --flip, --crop (in the turned picture's pixels), --frames, "
     "--frame-step, --reverse or --ping-pong, --speed, then the fit, the colours and the "
     "encoding; frames outside the range or between the steps are never fitted. -o OUT.gif "
     "writes that GIF; -o OUT.jov writes a template by the window's Save rules, with the 60 x 80 "
     "window centred unless --window gives one inside the image. A template has its window cut "
     "through the picture (every pixel inside it transparent in every frame) unless --no-cut; "
     "a GIF only with --window or --cut. An animation whose transparency changes from frame to "
     "frame is laid over white (or the --settle colour) where some frame draws, so that it plays "
     "alike in the preview and in any GIF player. "
     "When -o names an existing "
     "folder (and always with several pictures), it receives NAME.jov for each picture, as batch "
     "create does: one line on stdout for each template, one on stderr for each failure, then a "
     "summary ('N of M imported into DIR, K failed'). --json prints what was done instead: the "
     "input format and size, frames in and out, platform, mode, colours and bytes (with several "
     "pictures, one object with a 'files' array). '-' as PICTURE reads standard input; -o - "
     "writes the GIF to standard output.",
     {"PICTURE", 1, OperandSpec::kAny},
     {{"-o", "OUT.gif|OUT.jov|DIR", "the GIF or template file to write, or an existing folder",
       true},
      {"--platform", "pocket-pc|smartphone|auto",
       "the platform; auto (the default) picks the one whose shape is closer to the picture's"},
      {"--mode", "fill|fit|stretch",
       "fill (the default) covers the image and crops the overflow evenly; fit shows the whole "
       "picture on the background; stretch scales each axis on its own"},
      {"--background", "RRGGBB|transparent",
       "the colour beside a fitted picture and beneath its transparent parts (transparent unless "
       "given)"},
      {"--settle", "RRGGBB",
       "the colour laid beneath a pixel that an animation leaves transparent after an earlier "
       "frame drew it (white unless given): best the colour of the screen the template is "
       "shown on"},
      {"--crop", "X,Y,W,H",
       "use only this part of the picture (in its pixels as shown, after --rotate and --flip)"},
      {"--colors", "N", "at most N colours, 2 to 256 (the transparent one included)"},
      {"--rotate", "90|180|270",
       "turn the picture clockwise (after its EXIF orientation, before the crop)"},
      {"--flip", "horizontal|vertical|both",
       "mirror the picture as shown after --rotate (both: a half turn)"},
      {"--frames", "A-B",
       "keep frames A to B of an animation (0-based, both kept; A- to the end, -B from the "
       "start)"},
      {"--frame-step", "N",
       "keep every Nth frame of the range, each lasting as long as the frames it stands for"},
      {"--reverse", nullptr, "play the kept frames last to first"},
      {"--ping-pong", nullptr, "play the kept frames forward and then back"},
      {"--speed", "F",
       "play F times as fast, 0.1 to 10: every delay divided by F, rounded to hundredths, at "
       "least 2"},
      {"--loop", "N|forever",
       "the loop count to write (forever is 0; the picture's own unless given)"},
      {"--no-dither", nullptr, "map each pixel to its nearest colour, without dithering"},
      {"--fps", "N",
       "a video clip's frames a second, 1 to 50 (15 unless given; never more than the clip's "
       "own)"},
      {"--start", "T",
       "where in a video clip to begin, in seconds (2.5) or minutes and seconds (1:02.5); 0 "
       "unless given"},
      {"--duration", "D",
       "how much of a video clip to take, at most 60 seconds (5 unless given, or the rest of a "
       "shorter clip)"},
      {"--max-bytes", "N",
       "the best-looking GIF of at most N bytes (K and M multiply by 1024 and 1024 * 1024): "
       "trial GIFs of fewer colours, more lossiness and, in an animation, fewer frames, each "
       "judged by its likeness to the fitted picture"},
      {"--window", "X,Y,W,H",
       "the transparent window: left, top, width, height inside the image (a GIF is cut there)"},
      {"--cut", nullptr,
       "cut the window through the picture, also in a GIF (the default for a template)"},
      {"--no-cut", nullptr, "keep the picture whole, also in a template"},
      {"--json", nullptr, "print what was done as JSON"},
      {"--quiet", nullptr, "with a folder: no progress line and no summary"}},
     RunImport});
} // namespace
