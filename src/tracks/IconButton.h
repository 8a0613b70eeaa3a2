#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The transport bar's drawn button: a rounded gradient body with a glyph made of plain shapes, and a right-click
    action of its own. A right press on a button with an action never clicks or toggles it. Toggle behaviour,
    tooltip, colours and the click callback are the framework button's. Message thread only. */
class IconButton : public juce::Button
{
public:
    enum Icon
    {
        play = 0,
        pause = 1,
        stop = 2,
        record = 3,
        toStart = 4,
        toEnd = 5,
        chordTrack = 6,
        automation = 7,
        grid = 8,
        metronome = 9
    };

    explicit IconButton (int iconToShow);
    ~IconButton() override;

    /** The glyph drawn; the owner may change it and repaint. */
    int icon;

    /** Called on a right-button press; empty by default. */
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Each of red, green and blue becomes 255 - (255 - c) / (1 + amount), truncated; alpha stays. */
    static juce::Colour brightened (juce::Colour, float amount);

    /** Each of red, green and blue becomes c / (1 + amount), truncated; alpha stays. */
    static juce::Colour darkened (juce::Colour, float amount);

    static constexpr juce::uint32 recordGlyphColour = 0xffe2504a;

private:
    bool rightClickInProgress = false;

    void paintGlyph (juce::Graphics&, float cx, float cy, float s, juce::Rectangle<float> body);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
