#include "app/StartupLog.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

namespace zell
{
namespace
{
// The fall-back origin when the process's start time cannot be read.
const auto programLoaded = std::chrono::steady_clock::now();

/** The process's start in nanoseconds of CLOCK_BOOTTIME, or -1. */
long double processStartNanoseconds()
{
    std::ifstream stat ("/proc/self/stat");
    std::string line;

    if (!std::getline (stat, line))
        return -1;

    // The command name in brackets may hold blanks and brackets itself; the fields after it are plain.
    const auto close = line.rfind (')');

    if (close == std::string::npos)
        return -1;

    std::istringstream fields (line.substr (close + 1));
    std::string field;

    // The start time is field 22; field 3 is the first after the bracket.
    for (int index = 3; index <= 22; ++index)
        if (!(fields >> field))
            return -1;

    const long ticksPerSecond = sysconf (_SC_CLK_TCK);
    char* end = nullptr;
    const auto ticks = std::strtoull (field.c_str(), &end, 10);

    if (ticksPerSecond <= 0 || end == field.c_str())
        return -1;

    return static_cast<long double> (ticks) * 1.0e9L / static_cast<long double> (ticksPerSecond);
}
} // namespace

double millisecondsSinceProcessStart()
{
    static const long double start = processStartNanoseconds();

    timespec now{};

    if (start >= 0 && clock_gettime (CLOCK_BOOTTIME, &now) == 0)
    {
        const auto nowNanoseconds = static_cast<long double> (now.tv_sec) * 1.0e9L + now.tv_nsec;

        if (nowNanoseconds >= start)
            return static_cast<double> ((nowNanoseconds - start) / 1.0e6L);
    }

    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - programLoaded).count();
}

juce::String formatStartupLogLine (double milliseconds, const juce::String& step)
{
    std::ostringstream number;
    number.imbue (std::locale::classic());
    number << milliseconds;
    return juce::String (number.str()).paddedLeft (' ', 7) + " ms  " + step + "\n";
}

void startupLog (const juce::String& step)
{
    // Read at each step, not once: a process forked after an earlier step decides for itself.
    const char* value = std::getenv ("ZELLBOX_STARTUP_LOG");

    if (value == nullptr || value[0] == 0)
        return;

    const auto milliseconds = millisecondsSinceProcessStart();
    DiagnosticLog::append (dataFolder().getChildFile ("StartupLog.txt"), formatStartupLogLine (milliseconds, step));
}
} // namespace zell
