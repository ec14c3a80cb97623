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

// prefix goes before the command (environment settings, "script" and the like).
inline ToolRun RunJovtool(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& prefix = std::string())
{
    std::string command = prefix + "'" + JOVTOOL_PATH + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    const std::string out = dir.Path("stdout.txt");
    const std::string err = dir.Path("stderr.txt");
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadTextFile(out), ReadTextFile(err)};
}
