/*
 * Hosts the chart panel in a native window and asks one question about imported lyrics in a modal
 * alert. Closing is left to the owner's callback, and the alert reports its button number to the
 * caller's.
 */
#include "riffmill/ui/ChartEditWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/model/ChartImport.h"

ChartEditWindow::ChartEditWindow()
    : juce::DocumentWindow ("Song Chart", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, true);
    centreWithSize (620, 640);
    setVisible (true);
}

ChartEditWindow::~ChartEditWindow()
{
    // Lets go of the panel while it still exists: members are destroyed before the base class,
    // which would otherwise still point to it.
    clearContentComponent();
}

void ChartEditWindow::closeButtonPressed()
{
    // Without an owner to close it, the window only hides.
    if (!onClose)
    {
        setVisible (false);
        return;
    }

    // The callback may delete this window, so nothing may follow the call.
    zell::callSlot (onClose);
}

void showLyricsWithoutChordsQuestion (juce::Component* over, std::function<void (int)> onAnswer)
{
    auto* window = new juce::AlertWindow (riffmill::importText::lyricsWithoutChordsTitle,
                                          riffmill::importText::lyricsWithoutChordsQuestion,
                                          juce::MessageBoxIconType::QuestionIcon, over);
    window->addButton ("Add to my sections", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Replace the song", 2);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The last argument makes JUCE delete the alert on dismissal, so the raw pointer needs no
    // owner.
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onAnswer)), true);
}
