#pragma once

#include "riffmill/ui/RiffmillNativePanel.h"

/** One chord of a section row. A click that did not move opens the chord editor, a press moved past 6 pixels drags
    the chord, a right click opens the chord menu, and a MIDI file dropped on it becomes a fill on its bar. The row
    fills the callbacks; an empty one does nothing. Message thread only. */
class RiffmillNativePanel::ChordButton : public juce::TextButton, public juce::FileDragAndDropTarget
{
public:
    ChordButton() = default;
    ~ChordButton() override;

    std::function<void()> onLeftClick, onRightClick;
    std::function<void (const juce::MouseEvent&)> onDragStart, onDragMove, onDragEnd;
    std::function<void (const juce::File&)> onMidiDropped;

    /** Set on each release: the press of this click went elsewhere (it closed an open pop-up). */
    bool releasedWithoutPress = false;

    /** The letters of the chord's own patterns, painted in the corner. */
    juce::String marks;

    /** A press has to move further than this to start a drag. */
    static constexpr int dragDistance = 6;

    static constexpr juce::uint32 faceArgb = 0xff474e5c, playingFaceArgb = 0xff1abc9c, marksArgb = 0xff2fd3b0;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether a path names a MIDI file (".mid" or ".midi" in any case). */
    static bool isMidiPath (const juce::String& path);

private:
    bool dragging = false, fileHover = false, pressSeen = false, rightButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordButton)
};
