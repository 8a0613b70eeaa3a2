#pragma once

#include "project/MixExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** File > Export > Mix: the option menu that shows again after each option, the chooser, the render in its
    progress window, the normalising and the report. It keeps the normalise toggle for as long as it lives (one
    main window) and shares the range choice with the stem export; the rate and depth are settings. Message thread
    only. */
class MixExportCommand
{
public:
    struct Hooks
    {
        std::function<engine::Edit*()> getEdit;
        std::function<std::optional<engine::TimeRange>()> getSelection; // the timeline's selected range
        std::function<juce::Component*()> getMenuTarget;                // the menu opens at it
        std::function<void()> showMenuAgain;                            // calls the slot that shows the menu
        std::shared_ptr<int> renderRangeChoice; // shared with the stem export; made here when not given
    };

    explicit MixExportCommand (Hooks);
    ~MixExportCommand();

    /** Shows the option menu; nothing without an open edit. */
    void showMenu();

    /** The menu's answer. */
    void handleMenuResult (int result);

    /** The chooser's answer: renders into the chosen file with the chosen format's extension. */
    void exportToFile (const juce::File& chosen, const juce::String& extension, int kbps);

    int getRenderRangeChoice() const noexcept { return *hooks.renderRangeChoice; }
    bool isNormaliseOn() const noexcept { return normaliseMixExport; }

private:
    Hooks hooks;
    bool normaliseMixExport = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void render (juce::File destination, int kbps);
    void showMessage (const zell::ExportMessage&, std::function<void()> afterwards = {});

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixExportCommand)
};
