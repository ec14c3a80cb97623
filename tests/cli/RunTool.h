// Runs jovtool as the user runs it, for the command tests: exit status, stdout and stderr.
#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct ToolRun
{
    int status;
    std::string out;
    std::string err;
};

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Runs jovtool with args, each single-quoted for the shell; stdout and stderr go through files
// in folder. prefix goes before the command (environment settings, "script" and the like).
inline ToolRun RunJovtoolIn(const std::string& folder, const std::vector<std::string>& args,
                            const std::string& prefix = std::string())
{
    std::string command = prefix + "'" + JOVTOOL_PATH + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    const std::string out = folder + "/stdout.txt";
    const std::string err = folder + "/stderr.txt";
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadTextFile(out), ReadTextFile(err)};
}

inline ToolRun RunJovtool(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& prefix = std::string())
{
    return RunJovtoolIn(dir.Root(), args, prefix);
}
