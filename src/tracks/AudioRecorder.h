#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace engine
{
class Engine;
}

/** The program's single recording controller, made once for the engine by the main window. For now it only
    holds the engine; arming, inputs and the takes come with the recorder itself. Message thread only. */
class AudioRecorder
{
public:
    explicit AudioRecorder (engine::Engine&);
    ~AudioRecorder();

    engine::Engine& engine;

    /** Called on the message thread when a recording's takes are on their tracks. */
    std::function<void()> onTakesFinished;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
