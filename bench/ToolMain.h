#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>

// What the command-line tools' main functions share.
namespace benchsupport
{
/** "program: message" on stderr; returns 1, a failed tool's exit status. */
inline int complain (const char* program, const juce::String& message)
{
    std::fprintf (stderr, "%s: %s\n", program, message.toRawUTF8());
    return 1;
}

/** The command line's arguments from argv[first] on. */
inline juce::StringArray argumentsFrom (int argc, char* argv[], int first = 1)
{
    juce::StringArray args;

    for (int i = first; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    return args;
}

/** Runs a tool's work with the framework's message manager, then deletes what the framework made for it; the
    work's exit status. */
template <typename Work>
int runWithMessageManager (Work&& work)
{
    juce::MessageManager::getInstance();
    const int result = work();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
} // namespace benchsupport
