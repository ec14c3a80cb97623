// jovtool create: a template file from a GIF, by the same rules as the window's Load GIF and
// Save. Failures print the window's own messages.
#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
int RunCreate(const std::vector<std::string>& args)
{
    std::string input;
    std::string output;
    std::string windowText;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--window") {
            if (i + 1 >= args.size())
                return UsageError("option " + a + " needs a value");
            (a == "-o" ? output : windowText) = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (input.empty()) {
            input = a;
        } else {
            return UsageError("more than one GIF given");
        }
    }
    if (input.empty())
        return UsageError("no GIF given");
    if (output.empty())
        return UsageError("no output file given (-o OUT.jov)");
    int64_t window[4] = {0, 0, 0, 0};
    if (!windowText.empty() && !ParseWindowOption(windowText, window))
        return UsageError("--window takes X,Y,W,H (four whole numbers)");

    CHeadlessRequests requests;
    requests.openPath = input;
    CTemplateDocument doc(requests);
    doc.OnLoadGif();
    if (!doc.HasGifBytes()) {
        std::fputs(requests.errors.c_str(), stderr);
        return kExitFailure;
    }
    const int32_t wmax = doc.ImageWidth();
    const int32_t hmax = doc.ImageHeight();
    if (windowText.empty()) {
        // The sample photo's size, centred: the window a new template starts with.
        window[0] = (wmax - kDefaultWindowWidth) / 2;
        window[1] = (hmax - kDefaultWindowHeight) / 2;
        window[2] = kDefaultWindowWidth;
        window[3] = kDefaultWindowHeight;
    } else if (!IsWindowInside(window[0], window[1], window[2], window[3], wmax, hmax)) {
        std::fprintf(stderr,
                     "jovtool: the window %s does not fit the %dx%d %s image: it needs X >= 0, "
                     "Y >= 0, W >= 1, H >= 1, X + W <= %d and Y + H <= %d\n",
                     windowText.c_str(), wmax, hmax, doc.IsPocketPC() ? "Pocket PC" : "SmartPhone",
                     wmax, hmax);
        return kExitFailure;
    }
    doc.SetWindow(static_cast<int32_t>(window[0]), static_cast<int32_t>(window[1]),
                  static_cast<int32_t>(window[2]), static_cast<int32_t>(window[3]));
    if (!doc.SaveTemplate(output)) {
        std::fputs(requests.errors.c_str(), stderr);
        return kExitFailure;
    }
    return kExitOk;
}

const CCommandRegistration kCreate({"create", "create GIF -o OUT.jov [--window X,Y,W,H]",
                                    "make a template file from a 218x172 or 176x180 GIF",
                                    RunCreate});
} // namespace
