#pragma once

#include "project/StemExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** File > Export > Stems: the menu that ticks the tracks and shows again after each tick, the folder chooser, the
    "Export stems" dialog with its format, one render per stem in its progress window, and the report. The render
    range choice is shared with the mix export. Message thread only. */
class StemExportCommand
{
public:
    struct Hooks
    {
        std::function<engine::Edit*()> getEdit;
        std::function<std::optional<engine::TimeRange>()> getSelection; // the timeline's selected range
        std::function<juce::Component*()> getMenuTarget;                // the menu opens at it
        std::shared_ptr<int> renderRangeChoice;                         // shared with the mix export
    };

    explicit StemExportCommand (Hooks);
    ~StemExportCommand();

    /** The menu's entry: nothing without an edit, "Nothing to render" without stem clips, the folder at once for a
        single stem track, else the menu with every track ticked. */
    void exportStems();

    /** The menu's answer. */
    void handleMenuResult (int result);

    /** The chooser's answer: a folder asks for the format, anything else does nothing. */
    void chooseFormatFor (const juce::File& folder, juce::Array<engine::EditItemID> tracks);

    /** The format dialog's answer: renders the stems (result 1) with the format of the combo's index. */
    void renderStems (int result, int formatIndex, const juce::File& folder, juce::Array<engine::EditItemID> tracks);

    const zell::StemSelection& getSelection() const noexcept { return selection; }

private:
    Hooks hooks;
    zell::StemSelection selection;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void showMenu();
    void chooseFolder (juce::Array<engine::EditItemID> tracks);
    void showMessage (const zell::ExportMessage&, std::function<void()> afterwards = {});

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemExportCommand)
};
