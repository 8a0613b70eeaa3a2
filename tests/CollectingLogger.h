#pragma once

#include <juce_core/juce_core.h>

/** Collects the log lines written while it is the current logger. Lines written from other threads meanwhile are
    the test's to wait for. */
struct CollectingLogger : public juce::Logger
{
    CollectingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CollectingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
