#include "tracks/KeyboardPanel.h"

#include "app/Palette.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

KeyboardPanel::KeyboardPanel()
    : sourceID (engine::MidiMessageArray::createUniqueMPESourceID())
{
    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setLowestVisibleKey (lowestVisibleKey);
    keyboard.setOctaveForMiddleC (4); // named as the piano roll names them: 60 is C4
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, zell::palette::outline);
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, zell::palette::window);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId,
                        zell::palette::accent.withAlpha ((juce::uint8)0x99));
    addAndMakeVisible (keyboard);
    keyboardState.addListener (this);
}

KeyboardPanel::~KeyboardPanel()
{
    keyboardState.removeListener (this);
    watchEdit (nullptr);
}

void KeyboardPanel::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
}

void KeyboardPanel::resized()
{
    keyboard.setBounds (getLocalBounds().reduced (2)); // reduced() keeps width and height at 0 or more

    // A panel wider than the keys at their usual width gets wider keys, not a dead white band after the last one.
    int whiteKeys = 0;
    for (int note = lowestKey; note <= highestKey; ++note)
        whiteKeys += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;

    // Rounded down to a sixteenth of a pixel, so the keys never come out a fraction too wide to fit and scroll.
    const auto fill = std::floor ((float)keyboard.getWidth() * 16.0f / (float)whiteKeys) / 16.0f;
    keyboard.setKeyWidth (juce::jmax (usualKeyWidth, fill));
}

engine::AudioTrack* KeyboardPanel::findAudioTrack (engine::EditItemID id) const
{
    if (targetEdit == nullptr || !id.isValid())
        return nullptr;

    auto* track = targetEdit->findTrackForID (id);
    return track != nullptr && track->isAudioTrack() ? static_cast<engine::AudioTrack*> (track) : nullptr;
}

engine::AudioTrack* KeyboardPanel::getTargetTrack() const
{
    return findAudioTrack (targetID);
}

void KeyboardPanel::setTargetTrack (engine::AudioTrack* track)
{
    auto* edit = track != nullptr ? &track->edit : nullptr;
    const auto id = track != nullptr ? track->itemID : engine::EditItemID();

    if (edit == targetEdit && id == targetID)
        return;

    // Keys held now were sent to the old target: they end there, not on the new one.
    releaseHeldNotes();
    watchEdit (edit);
    targetID = id;
}

void KeyboardPanel::watchEdit (engine::Edit* edit)
{
    if (edit == targetEdit)
        return;

    watchedState.removeListener (this);
    watchedState = edit != nullptr ? edit->state : juce::ValueTree();
    watchedState.addListener (this);
    targetEdit = edit;
}

void KeyboardPanel::releaseHeldNotes()
{
    const auto held = std::exchange (heldNotes, {});

    for (const auto& h : held)
        if (auto* track = findAudioTrack (h.track))
            track->injectLiveMidiMessage (juce::MidiMessage::noteOff (h.channel, h.note, (juce::uint8)0), sourceID);
}

void KeyboardPanel::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    auto* track = getTargetTrack();

    if (track == nullptr)
        return;

    channel = juce::jlimit (1, 16, channel);
    note &= 0x7f;
    const auto velocityByte = (juce::uint8)juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
    track->injectLiveMidiMessage (juce::MidiMessage::noteOn (channel, note, velocityByte), sourceID);
    heldNotes.push_back ({channel, note, track->itemID});
}

void KeyboardPanel::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    channel = juce::jlimit (1, 16, channel);
    note &= 0x7f;

    // A key whose note-on went nowhere, or was already ended when its track stopped being the target, sends nothing.
    const auto held = std::find_if (heldNotes.begin(), heldNotes.end(),
                                    [&] (const HeldNote& h) { return h.channel == channel && h.note == note; });

    if (held == heldNotes.end())
        return;

    const auto trackID = held->track;
    heldNotes.erase (held);

    if (auto* track = findAudioTrack (trackID))
    {
        const auto velocityByte = (juce::uint8)juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
        track->injectLiveMidiMessage (juce::MidiMessage::noteOff (channel, note, velocityByte), sourceID);
    }
}

namespace
{
juce::ValueTree findItemTree (const juce::ValueTree& tree, engine::EditItemID id)
{
    if (engine::EditItemID::fromID (tree) == id)
        return tree;

    for (const auto& child : tree)
        if (auto found = findItemTree (child, id); found.isValid())
            return found;

    return {};
}
} // namespace

void KeyboardPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (targetEdit == nullptr || heldNotes.empty())
        return;

    // A held note whose track left the edit (alone or inside a removed folder) ends on the track's object, which may
    // still be playing out its last block, and is forgotten.
    heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(),
                                     [&] (const HeldNote& h)
                                     {
                                         if (findAudioTrack (h.track) != nullptr)
                                             return false;

                                         auto* removed = targetEdit->findTrackForState (findItemTree (child, h.track));

                                         if (removed != nullptr && removed->isAudioTrack())
                                             static_cast<engine::AudioTrack*> (removed)->injectLiveMidiMessage (
                                                 juce::MidiMessage::noteOff (h.channel, h.note, (juce::uint8)0),
                                                 sourceID);
                                         return true;
                                     }),
                     heldNotes.end());
}
