/*
 * Drives the plugin list of the browser panel: it fills the rows, paints them, and turns a
 * double-click into a new plugin on the selected track. The view selector picks one of two
 * sources: failed entries kept as strings, or known plugins kept as indices into the engine's
 * list. refreshPluginList has to run after that list, the view or the search text changes, because
 * painting and clicking read the arrays it filled. A double-click on a failed entry opens its
 * folder instead of inserting.
 */
#include "mixer/BrowserPanel.h"

#include "app/EngineBehaviours.h"
#include "app/PluginScanner.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "mixer/BrowserRules.h"
#include "mixer/MixerRackRules.h"

namespace
{
// The one test that decides which row array is live; filling, counting, painting and clicking must
// agree on it, or a row number would be looked up in the wrong array.
bool showsFailed (const juce::ComboBox& box)
{
    return box.getSelectedId() == zell::browser::failedToScan;
}
} // namespace

void BrowserPanel::refreshPluginList()
{
    // Both arrays are emptied before one is filled, so the view that is not shown holds no
    // leftover rows.
    filteredRows.clear();
    failedRows.clear();
    // The search text counts here only while tab 1 is current; on another tab the plugin rows are
    // built unfiltered.
    const auto search = currentTab == 1 ? searchBox.getText().trim() : juce::String();

    if (showsFailed (pluginViewBox))
        failedRows = zell::browser::filterFailedRows (zell::pluginScanState().getFailed(), search);
    else
        filteredRows = zell::browser::filterPluginRows (engine.getPluginManager().knownPluginList.getTypes(),
                                                        pluginViewBox.getSelectedId(), search);

    pluginList.updateContent();
    pluginList.repaint();
}

int BrowserPanel::getNumRows()
{
    return showsFailed (pluginViewBox) ? failedRows.size() : filteredRows.size();
}

void BrowserPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (juce::Colour (selected ? 0xff1abc9c : 0xff2b2f38));
    g.setFont (12.0f);

    if (showsFailed (pluginViewBox))
    {
        if (!juce::isPositiveAndBelow (row, failedRows.size()))
            return;

        g.setColour (selected ? juce::Colours::white : juce::Colour (0xffe0a848));
        // The tag and the name share the row without overlapping. In a row 200 wide the name
        // covers 4 to 138 and the tag 140 to 196.
        g.drawText ("FAILED", width - 60, 0, 56, height, juce::Justification::centredRight, true);
        g.drawText (zell::browser::failedEntryName (failedRows[row]), 4, 0, width - 66, height,
                    juce::Justification::centredLeft, true);
        return;
    }

    if (!juce::isPositiveAndBelow (row, filteredRows.size()))
        return;

    // The rows hold positions in the known list, not descriptions, and that list is fetched afresh
    // here. It may have become shorter since the rows were built, so the stored position is
    // checked before use and a blank description stands in when it no longer fits.
    const auto types = engine.getPluginManager().knownPluginList.getTypes();
    const auto index = filteredRows[row];
    const auto type = juce::isPositiveAndBelow (index, types.size()) ? types[index] : juce::PluginDescription();
    g.setColour (selected ? juce::Colours::white : juce::Colour (0xffeceef2));
    g.drawText (type.isInstrument ? "Inst" : "FX", width - 44, 0, 40, height, juce::Justification::centredRight, true);
    g.drawText (type.name + " (" + type.manufacturerName + ")", 4, 0, width - 52, height,
                juce::Justification::centredLeft, true);
}

void BrowserPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row < 0)
        return;

    if (showsFailed (pluginViewBox))
    {
        if (!juce::isPositiveAndBelow (row, failedRows.size()))
            return;

        // An argument list, not a shell string: a folder's name is never run as a command.
        revealProcess = std::make_unique<juce::ChildProcess>();
        // The process object is a member, so it outlives this call; the next reveal replaces it.
        // The flags of 0 ask for none of the child's output.
        revealProcess->start (zell::browser::revealArguments (juce::File (failedRows[row])), 0);
        return;
    }

    const auto types = engine.getPluginManager().knownPluginList.getTypes();
    // Two lookups: with filteredRows {0, 3, 7}, row 2 means types[7]. A row out of range becomes
    // -1, which fails the second check and passes on an empty description.
    const auto index = juce::isPositiveAndBelow (row, filteredRows.size()) ? filteredRows[row] : -1;
    insertPluginOnSelectedTrack (juce::isPositiveAndBelow (index, types.size()) ? types[index]
                                                                                : juce::PluginDescription());
}

void BrowserPanel::insertPluginOnSelectedTrack (const juce::PluginDescription& description)
{
    // The checks below run from cheapest to most costly, and each one that fails tells the user
    // why and returns, so the track is unchanged until insertPlugin.
    auto* track = getSelectedTrack();

    if (track == nullptr)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (zell::browser::noTrackTitle())
                                          .withMessage (zell::browser::noTrackText())
                                          .withButton ("OK"),
                                      nullptr);
        return;
    }

    // The search covers the track's whole edit, not just this track. When it finds a running copy,
    // that copy's window is brought up and no second one is created.
    if (auto* running = zell::findOtherBandInABox (track->edit, description))
    {
        zell::Toast::showOnHost (zell::mixer::oneCopyAlreadyHereText (description.name), 2200);
        openPluginWindow (*running);
        return;
    }

    // Asked before the plugin is made: a full track takes none, and no window opens for a plugin it refused.
    if (!track->pluginList.canInsertPlugin())
    {
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
        return;
    }

    auto plugin = track->edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, description);

    if (plugin == nullptr)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (zell::browser::couldNotLoadTitle())
                                          .withMessage (zell::browser::couldNotLoadText (description.name))
                                          .withButton ("OK"),
                                      nullptr);
        return;
    }

    // The earlier capacity check does not replace this one: insertPlugin can still return nothing.
    // The window is opened for the plugin it returns, not for the one handed in.
    if (auto inserted = track->pluginList.insertPlugin (
            plugin, zell::browser::pluginInsertIndex (*track, description.isInstrument)))
        openPluginWindow (*inserted);
    else
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
}
