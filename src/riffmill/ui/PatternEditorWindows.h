#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DrumPatternEditorWindow;
class FillPatternEditorWindow;
class GuitarPatternEditorWindow;
class BassPatternEditorWindow;
class PianoPatternEditorWindow;
class MelodyPatternEditorWindow;

namespace riffmill
{
/** The Riffmill panel's pattern editor windows, one slot per kind (drum, fill, guitar, bass, melody, piano), each
    empty while that editor is closed. Message thread only. */
struct PatternEditorWindows
{
    PatternEditorWindows();
    /** Deletes every window still open. */
    ~PatternEditorWindows();

    /** Deletes every window still open, now. */
    void closeAll();

    std::unique_ptr<DrumPatternEditorWindow> drum;
    std::unique_ptr<FillPatternEditorWindow> fill;
    std::unique_ptr<GuitarPatternEditorWindow> guitar;
    std::unique_ptr<BassPatternEditorWindow> bass;
    std::unique_ptr<PianoPatternEditorWindow> piano;
    std::unique_ptr<MelodyPatternEditorWindow> melody;

    JUCE_DECLARE_NON_COPYABLE (PatternEditorWindows)
};

/** Whether any dragged path names a MIDI file (".mid" or ".midi", letter case ignored). */
bool anyMidiFile (const juce::StringArray& paths);

/** The first dragged path with a "mid" or "midi" extension (letter case ignored), or no file. */
juce::File firstMidiFile (const juce::StringArray& paths);

/** The editors' look while files hover over them: the accent at 18 % over the area and a 2-pixel outline. */
void paintFileDragOver (juce::Graphics& g, juce::Rectangle<int> area);

/** Once an editor window is on screen, makes sure it takes files dragged from the file manager; the first MIDI
    file of a drop goes to import (never after the window has gone). Message thread. */
void installEditorFileDrops (juce::DocumentWindow& window, std::function<void (const juce::File&)> import);

/** An editor that takes a MIDI file dragged onto it: while files hover it shows paintFileDragOver over its children,
    and a drop hands the first MIDI file to midiFileDropped. Message thread only. */
class MidiFileDropPanel : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    bool isDragOver() const noexcept { return dragOver; }

    void paintOverChildren (juce::Graphics&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

protected:
    /** The first MIDI file of a drop. */
    virtual void midiFileDropped (const juce::File& file) = 0;

private:
    void setDragOver (bool over);

    bool dragOver = false;
};
} // namespace riffmill
