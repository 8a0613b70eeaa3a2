#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class AudioTrack;
}

/** The on-screen keyboard pane of the main window. For now it paints its own fill; the keys come with the
    keyboard itself. Message thread only. */
class KeyboardPanel : public juce::Component
{
public:
    KeyboardPanel();
    ~KeyboardPanel() override;

    void paint (juce::Graphics&) override;

    /** The track the keys play, or none; the main window clears it when the edit closes. */
    void setTargetTrack (engine::AudioTrack* track) noexcept { targetTrack = track; }
    engine::AudioTrack* getTargetTrack() const noexcept { return targetTrack; }

private:
    engine::AudioTrack* targetTrack = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
