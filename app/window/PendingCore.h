// Temporary: the texts the window needs until the document core lands.
#pragma once
constexpr const char kAppTitle[] = "Orvane Caller ID JOV Tool";
constexpr const char kAboutProgram[] = "Orvane Caller ID JOV Tool";
constexpr const char kAboutVersion[] = "Ver 2.0";
constexpr const char kMsgStartupOutOfMemory[] =
    "Unable to start the program because out of memory!";
