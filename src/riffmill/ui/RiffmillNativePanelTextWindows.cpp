/*
 * Opens the panel's three text windows (lyrics prompt, chord pasting, song chart) and connects
 * their callbacks to the panel's state, its section rows and the chart importer. Each window is
 * made at its first opening and sits in a unique_ptr member; a null slot means closed, so the
 * callbacks that may run without a window test it first. Closing goes through deleteAfterCallback,
 * after saving the sketch for the lyrics and chart windows. The importer reaches back the other
 * way: its status texts and its question about lyrics without chords are shown over the chart
 * window when that is open.
 */
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/model/ChartImport.h"
#include "riffmill/ui/ChartEditWindow.h"
#include "riffmill/ui/LyricsPromptWindow.h"
#include "riffmill/ui/PasteChordsWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

namespace
{
/** Hides a window at once and deletes it on a later turn of the message loop: its close button's callback is still
    running. The slot is empty from now on, so a new opening makes a new window. */
template <typename Window>
void deleteAfterCallback (std::unique_ptr<Window>& slot)
{
    if (slot == nullptr)
        return;

    // callAsync takes a std::function, which must be copyable, so ownership moves from the
    // unique_ptr to a shared_ptr that the lambda can hold.
    std::shared_ptr<Window> closing (slot.release());
    closing->setVisible (false);
    juce::MessageManager::callAsync ([closing]() mutable { closing.reset(); });
}

void bringToFront (juce::DocumentWindow& window)
{
    window.setVisible (true);
    window.toFront (true);
}
} // namespace

void RiffmillNativePanel::wireTextWindows()
{
    chartImporter.askLyricsWithoutChords = [this] (std::function<void (int)> onAnswer)
    { askHowToAddLyricsOnly (std::move (onAnswer)); };
    chartImporter.showChartStatus = [this] (const juce::String& text)
    {
        // With no chart window open the status text is dropped.
        if (chartWindow != nullptr)
            chartWindow->getPanel().setStatus (text);
    };

    // The toolbar's buttons are not placed; their commands are the menu bar's.
    lyricsPromptButton.onClick = [this] { openLyricsPrompt(); };
    pasteChordsButton.onClick = [this] { openPasteChords(); };
}

void RiffmillNativePanel::openLyricsPrompt()
{
    if (lyricsPromptWindow == nullptr)
    {
        lyricsPromptWindow = std::make_unique<LyricsPromptWindow> (state.lyricTitle, state.lyricTheme, state.lyricMood);
        auto& panel = lyricsPromptWindow->getPanel();
        panel.getSong = [this] { return currentSong(); };
        panel.onLyricFieldsChanged = [this] (const juce::String& title, const juce::String& theme,
                                             const juce::String& mood)
        {
            state.lyricTitle = title;
            state.lyricTheme = theme;
            state.lyricMood = mood;
        };
        panel.applySectionLyrics = [this] (int sectionIndex, const juce::String& lyrics)
        { applyLyricsToRow (sectionIndex, lyrics); };
        panel.getExportTab().loadLyricsFromSong();

        // The prompt fields and the applied lyrics travel with the sketch.
        lyricsPromptWindow->onClose = [this]
        {
            saveSketch();
            deleteAfterCallback (lyricsPromptWindow);
        };
    }

    bringToFront (*lyricsPromptWindow);
}

void RiffmillNativePanel::openPasteChords()
{
    if (pasteChordsWindow == nullptr)
    {
        pasteChordsWindow = std::make_unique<PasteChordsWindow>();
        auto& panel = pasteChordsWindow->getPanel();
        panel.getSectionNames = [this] { return sectionRowNames(); };
        panel.onImportIntoSection = [this] (const juce::String& text, int sectionIndex)
        { return chartImporter.importChordsIntoSection (text, sectionIndex); };
        panel.onImportWholeSong = [this] (const juce::String& text)
        {
            const auto status = chartImporter.importChordsWholeSong (text);

            // The rows were made anew: the chooser offers the new sections.
            if (pasteChordsWindow != nullptr)
                pasteChordsWindow->getPanel().refreshSections();

            return status;
        };
        pasteChordsWindow->onClose = [this] { deleteAfterCallback (pasteChordsWindow); };
    }

    // Done at each opening, also for a window that is already up, because the rows may have
    // changed since it was last shown.
    pasteChordsWindow->getPanel().refreshSections();
    bringToFront (*pasteChordsWindow);
}

void RiffmillNativePanel::openSongChart()
{
    // Remembered before the window is made, since the slot is no longer null by the time the text
    // is filled in.
    const bool made = chartWindow == nullptr;

    if (made)
    {
        chartWindow = std::make_unique<ChartEditWindow>();

        // getTopLevelComponent() returns the panel itself when it has no parent; a window is made
        // the owner only when the panel really sits inside one.
        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
            zell::setOwnerWindow (*chartWindow, *top);

        chartWindow->getPanel().onImport = [this] (const juce::String& text)
        { return chartImporter.importChart (text); };
        chartWindow->onClose = [this]
        {
            saveSketch();

            // Must come before deleteAfterCallback, which empties the slot and hides the window:
            // afterwards there would be no chart window left to find the owner from.
            if (chartWindow != nullptr)
                zell::activateOwnerWindow (*chartWindow);

            deleteAfterCallback (chartWindow);
        };
    }

    // Text typed into an open window and not yet imported stays.
    auto& panel = chartWindow->getPanel();

    // A window just made is filled in any case; one already open is refreshed from the song only
    // while it holds no unimported text.
    if (made || !panel.holdsUnimportedText())
        panel.setChartText (state.song.chart);

    bringToFront (*chartWindow);
}

void RiffmillNativePanel::askHowToAddLyricsOnly (std::function<void (int answer)> onAnswer)
{
    // The question appears over the panel unless the chart window is open; then it appears over
    // that window's content, whose status line says meanwhile that an answer is awaited.
    juce::Component* over = this;

    if (chartWindow != nullptr)
    {
        auto& panel = chartWindow->getPanel();
        panel.setStatus (riffmill::importText::lyricsWithoutChordsWaiting);
        over = &panel;
    }

    showLyricsWithoutChordsQuestion (over, std::move (onAnswer));
}

void RiffmillNativePanel::applyLyricsToRow (int sectionIndex, const juce::String& lyrics)
{
    // When the lookup gives no row, the lyrics are dropped. Only the row's section is changed
    // here; the sketch is saved when the lyrics window closes.
    if (auto* row = sectionRows[sectionIndex])
        row->section.lyrics = lyrics;
}
