#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DrumPatternEditorWindow;
class GuitarPatternEditorWindow;
class BassPatternEditorWindow;

namespace riffmill
{
/** The Riffmill panel's pattern editor windows, one slot per kind (drum, fill, guitar, bass, melody, piano), each
    empty while that editor is closed. Only the drum, guitar and bass editors are built so far; the other slots stay empty until their
    editors are. Message thread only. */
struct PatternEditorWindows
{
    PatternEditorWindows();
    /** Deletes every window still open. */
    ~PatternEditorWindows();

    /** Deletes every window still open, now. */
    void closeAll();

    std::unique_ptr<DrumPatternEditorWindow> drum;
    std::unique_ptr<juce::DocumentWindow> fill, melody, piano;
    std::unique_ptr<GuitarPatternEditorWindow> guitar;
    std::unique_ptr<BassPatternEditorWindow> bass;

    JUCE_DECLARE_NON_COPYABLE (PatternEditorWindows)
};
} // namespace riffmill
