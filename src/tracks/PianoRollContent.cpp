#include "tracks/PianoRollContent.h"

#include "platform/CallSlot.h"

namespace
{
constexpr int toolbarHeight = 32;
constexpr int edgeGap = 6;
constexpr int dockButtonWidth = 56;
} // namespace

PianoRollContent::PianoRollContent (engine::MidiClip& clip)
    : pianoRoll (clip)
{
    addAndMakeVisible (pianoRoll);

    dockButton.setTooltip ("Dock the piano roll at the bottom, or float it back out.");
    dockButton.onClick = [this]
    {
        // The owner may delete this content in the call, so the call runs on a copy and nothing of it is touched
        // afterwards.
        const auto toggle = onToggleDock;
        zell::callSlot (toggle);
    };
    addAndMakeVisible (dockButton);
}

PianoRollContent::~PianoRollContent() = default;

void PianoRollContent::setDocked (bool docked)
{
    dockButton.setButtonText (docked ? "Float" : "Dock");
}

void PianoRollContent::focusEditorLater()
{
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<juce::Component> (&pianoRoll)]
        {
            if (editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
        });
}

void PianoRollContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2f38));
}

void PianoRollContent::resized()
{
    auto area = getLocalBounds();
    auto toolbar = area.removeFromTop (juce::jmin (area.getHeight(), toolbarHeight));
    const auto itemHeight = juce::jmax (toolbar.getHeight() - 10, 0);

    toolbar = toolbar.reduced (juce::jmin (edgeGap, toolbar.getWidth() / 2), 0);
    dockButton.setBounds (
        toolbar.removeFromRight (juce::jmin (dockButtonWidth, toolbar.getWidth())).withY (5).withHeight (itemHeight));

    pianoRoll.setBounds (area);
}
