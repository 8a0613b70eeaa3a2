/*
 * Opens the perform view as a layer over the Riffmill panel and answers its questions from that
 * panel. The view is created on first use, then only resized, shown and refreshed. Its callbacks
 * read the section rows at the time they are called, so names and lengths follow the rows as they
 * are then.
 */
#include "project/RiffmillBinder.h"

#include "platform/CallSlot.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/ui/PerformPanel.h"
#include "riffmill/ui/PerformRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

namespace
{
/** The sections of the panel's rows, in row order. */
juce::Array<riffmill::Section> rowSections (RiffmillNativePanel& panel)
{
    juce::Array<riffmill::Section> sections;

    for (auto* row : panel.getSectionRows())
        sections.add (row->section);

    return sections;
}
} // namespace

void RiffmillBinder::fillPerformSlots (RiffmillNativePanel& panel)
{
    // Asked from the panel's button or menu, it opens after that click has returned.
    panel.onOpenPerform = [this, safeWindow = juce::Component::SafePointer<juce::Component> (&mainWindow)]
    {
        juce::MessageManager::callAsync (
            [this, safeWindow]
            {
                if (safeWindow != nullptr)
                    openPerform();
            });
    };
    // The scope's level: the band's output peak since the last look.
    panel.readTakePeak = [this] { return bandPlayer != nullptr ? bandPlayer->takePeakLevel() : 0.0f; };
    panel.onRefreshPerform = [this]
    {
        if (performPanel != nullptr)
            performPanel->refresh();
    };
}

void RiffmillBinder::openPerform()
{
    auto* panel = getPanel();

    if (panel == nullptr)
        return;

    if (performPanel == nullptr)
    {
        performPanel = std::make_unique<PerformPanel> (*panel);
        // The callbacks that capture this reference are stored in the same object, so they go when
        // it goes.
        auto& perform = *performPanel;
        perform.onBack = [&perform] { perform.setVisible (false); };
        perform.getPartNames = [panel] { return riffmill::performPartNames (rowSections (*panel)); };
        perform.getCurrentPart = [panel] { return panel->currentPartIndex() + 1; };
        perform.onPlayPart = [panel, &perform] (int index)
        {
            // Index 0 clears the part and index n picks row n - 1. getCurrentPart adds the same 1,
            // so row 2 reads as part 3 and choosing 3 selects row 2. A negative index selects no
            // row.
            if (index == 0)
                panel->clearPerformPart();
            else if (auto* row = index > 0 ? panel->getSectionRows()[index - 1] : nullptr)
                panel->setCurrentPartRow (row);

            perform.refresh();
        };
        perform.getPartLengths = [panel] { return riffmill::performPartLengths (rowSections (*panel)); };
        // The child is added hidden and is not owned by the parent; the setVisible below shows it.
        panel->addChildComponent (perform);
    }

    // Set at each opening, as the panel may have another size by now.
    performPanel->setBounds (panel->getLocalBounds());
    performPanel->setVisible (true);
    performPanel->toFront (true);
    performPanel->refresh();
    chordInput.startListening();
}
