#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the main window asks of the Riffmill panel when the project changes or is saved: the song it shows, kept
    in the project as JSON text. Message thread only. */
class RiffmillSketchPanel
{
public:
    virtual ~RiffmillSketchPanel() = default;

    /** Shows the song of the JSON text a project kept. */
    virtual void loadSketchJson (const juce::String& json) = 0;

    /** Starts a fresh song for a project that keeps none, after asking to keep the one shown. */
    virtual void startFreshForProject() = 0;

    /** Writes the song shown to its own sketch file. */
    virtual void saveSketch() = 0;

    /** The song shown as JSON text, with its lyric fields and sketch name. */
    virtual juce::String sketchToJson() const = 0;
};
