#include "timeline/PianoRollWindow.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "platform/CallSlot.h"

PianoRollWindow::PianoRollWindow()
    : juce::DocumentWindow ("Piano Roll", juce::Colour (0xff15171c), juce::DocumentWindow::allButtons, false)
{
    // Set up before it goes on the desktop, so the hidden window is not mapped (see MixerWindow).
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setSize (980, 592);
    addToDesktop();
}

PianoRollWindow::~PianoRollWindow()
{
    clearContentComponent();
    content.reset();
}

engine::MidiClip* PianoRollWindow::getClip() const noexcept
{
    return content != nullptr ? &content->getClip() : nullptr;
}

void PianoRollWindow::showClip (engine::MidiClip& clip)
{
    clearContentComponent();
    content = std::make_unique<PianoRollContent> (clip);
    content->setDocked (false);

    juce::Component::SafePointer<PianoRollWindow> safeThis (this);
    const engine::MidiClip::Ptr shown (&clip);

    // The step looks the clip up when it runs: it may have left the edit by then.
    content->onOpenClip = [safeThis] (engine::MidiClip* other)
    {
        if (other == nullptr)
            return;

        juce::MessageManager::callAsync (
            [safeThis, id = other->itemID]
            {
                if (safeThis == nullptr || safeThis->getClip() == nullptr)
                    return;

                if (auto* found = dynamic_cast<engine::MidiClip*> (safeThis->getClip()->edit.findClipForID (id)))
                    safeThis->showClip (*found);
            });
    };

    content->onToggleDock = [this, shown]
    {
        // Docking deletes this window, so the callback runs from a copy.
        const auto dock = onDock;
        zell::callSlot (dock, *shown);
    };

    setContentNonOwned (content.get(), false);
    setName (zell::pianoRollWindowTitle (clip));

    zell::callSlot (onEditorCreated, content->getPianoRollComponent());

    content->focusEditorLater();
}

void PianoRollWindow::closeButtonPressed()
{
    zell::callSlot (onClosed, *this);
}

juce::String zell::pianoRollWindowTitle (const engine::MidiClip& clip)
{
    auto title = "Piano Roll - " + clip.getName();

    if (auto* track = dynamic_cast<engine::AudioTrack*> (clip.getClipTrack()))
        title << "   |   Track " << (clip.edit.getAudioTracks().indexOf (track) + 1);

    return title << "   |   MIDI ch " << clip.getSequence().getMidiChannel();
}
