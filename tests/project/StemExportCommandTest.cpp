#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "project/MixExportCommand.h"
#include "project/StemExportCommand.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
/** The two export commands as the main window binds them: one range choice, the timeline's time region. */
struct ExportCommandsFixture : public cliptest::ClipFixture
{
    ExportCommandsFixture() { panel.setEdit (&edit); }
    ~ExportCommandsFixture() override { panel.setEdit (nullptr); }

    /** The text and state of the menu's selected-region item. */
    static juce::String selectedRegionItem (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
                return (it.getItem().isEnabled ? "on " : "off ") + it.getItem().text;

        return "missing";
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    std::shared_ptr<int> rangeChoice = std::make_shared<int> (zell::renderWholeSong);
    std::function<std::optional<engine::TimeRange>()> selection = [this] { return panel.selectedRange(); };
};
} // namespace

TEST_F (ExportCommandsFixture, BothExportsShareTheRangeChoiceAndReadTheTimelinesRegion)
{
    EXPECT_FALSE (panel.selectedRange());
    panel.setTimeRegion (5.0, 2.0);
    ASSERT_TRUE (panel.selectedRange());
    EXPECT_EQ (panel.selectedRange()->start, 2.0);
    EXPECT_EQ (panel.selectedRange()->end, 5.0);

    // The region is offered in both menus.
    zell::ExportMixMenuState mix;
    mix.edit = &edit;
    mix.selection = selection();
    EXPECT_TRUE (
        selectedRegionItem (zell::buildExportMixMenu (mix), 42).startsWith ("on Just the selected region  (bar"));
    const auto stemsMenu = zell::buildStemsMenu (zell::stemCandidates (edit), {}, 0, &edit, selection());
    EXPECT_TRUE (selectedRegionItem (stemsMenu, 1005).startsWith ("on Just the selected region  (bar"));

    // A range chosen in the stems menu is the mix export's choice too.
    MixExportCommand mixCommand ({[this] { return &edit; }, selection, {}, {}, rangeChoice});
    StemExportCommand stemCommand ({[this] { return &edit; }, selection, {}, rangeChoice});
    stemCommand.handleMenuResult (1005);
    EXPECT_EQ (mixCommand.getRenderRangeChoice(), zell::renderSelectedRegion);
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (ExportCommandsFixture, TheMenuTicksTracksInTheOrderTheyAreTicked)
{
    track->setName ("One");
    auto second = edit.insertNewAudioTrack ({nullptr, track.get()});
    second->setName ("Two");
    track->insertMIDIClip ({0.0, 2.0});
    second->insertMIDIClip ({0.0, 2.0});

    StemExportCommand command ({[this] { return &edit; }, selection, {}, rangeChoice});
    command.exportStems(); // two candidates: the menu, every track ticked
    EXPECT_EQ (command.getSelection().tracks.size(), 2);
    command.handleMenuResult (1); // "One" off
    command.handleMenuResult (1); // and on again, now after "Two"
    EXPECT_EQ (command.getSelection().resolve (zell::stemCandidates (edit)),
               juce::Array<engine::AudioTrack*> ({second.get(), track.get()}));
    command.handleMenuResult (1002);
    EXPECT_TRUE (command.getSelection().tracks.isEmpty());
    juce::PopupMenu::dismissAllActiveMenus();
}
