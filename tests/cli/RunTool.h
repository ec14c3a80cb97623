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
