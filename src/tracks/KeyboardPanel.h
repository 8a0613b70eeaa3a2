#pragma once

#include "engine/EditItemID.h"
#include "engine/plugins/MidiMessageArray.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace engine
{
class AudioTrack;
class Edit;
} // namespace engine

/** The on-screen keyboard of the main window: its keys play live into the target track, which the main window keeps
    on the selected track. The panel records nothing itself. Message thread only. */
class KeyboardPanel : public juce::Component,
                      private juce::MidiKeyboardState::Listener,
                      private juce::ValueTree::Listener
{
public:
    static constexpr int lowestKey = 36;
    static constexpr int highestKey = 96;
    static constexpr int lowestVisibleKey = 48;
    static constexpr float usualKeyWidth = 16.0f; // the keyboard component's own white-key width

    KeyboardPanel();
    ~KeyboardPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The track the keys play, or none. Kept by its item id and looked up for every message, so a deleted track is
        never touched; keys still held on the old target are released there first. */
    void setTargetTrack (engine::AudioTrack* track);

    /** The target track while it is part of its edit, else null. */
    engine::AudioTrack* getTargetTrack() const;

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    juce::MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }
    engine::MPESourceID getSourceID() const noexcept { return sourceID; }

    /** How many keys sound on some track now. */
    int getNumHeldNotes() const noexcept { return (int)heldNotes.size(); }

private:
    /** A note-on that was sent, and the track it went to, so that its note-off follows it there. */
    struct HeldNote
    {
        int channel = 1;
        int note = 0;
        engine::EditItemID track;
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    engine::AudioTrack* findAudioTrack (engine::EditItemID) const;
    void releaseHeldNotes();
    void watchEdit (engine::Edit*);

    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard{keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard};
    engine::Edit* targetEdit = nullptr;
    juce::ValueTree watchedState; // the target edit's tree, watched for the removal of tracks
    engine::EditItemID targetID;
    const engine::MPESourceID sourceID;
    std::vector<HeldNote> heldNotes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
