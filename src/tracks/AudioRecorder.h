#pragma once

#include <juce_core/juce_core.h>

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
