/*
 * Checks that binding an edit hands it to the parts that work on it, and that releasing takes it
 * back from them and clears away what was opened for it. The binder works on the fixture's docking
 * root and on the objects declared here, so these must outlive it. The edit itself stays alive
 * throughout, so what goes at the release goes because of the binder.
 */
#include "DockingRootTestSupport.h"

#include "engine/playback/AutomationRecordManager.h"
#include "project/EditBinder.h"
#include "project/ProjectManager.h"
#include "project/TimelineCommands.h"
#include "tracks/ClipDeclicker.h"
#include "tracks/TransportStopper.h"

namespace
{
/** An edit binder on a docking root and the parts the main window would lend it. */
struct EditBinderTest : public dockingtest::DockingRootFixture
{
    void SetUp() override
    {
        DockingRootFixture::SetUp();

        if (IsSkipped())
            return;

        // The base fixture gives the timeline its edit directly. Taking it away makes the binder
        // start with nothing bound.
        root->getTimeline().setEdit (nullptr);
        binder =
            std::make_unique<EditBinder> (engine, *root, manager, recorder, declicker, stopper, commands, floatingWindows);
    }

    void TearDown() override
    {
        // The binder refers to the root, which the base destroys, so it has to go first.
        binder.reset();
        DockingRootFixture::TearDown();
    }

    /** Each part that follows the bound edit, with the edit it holds. */
    std::vector<std::pair<const char*, std::function<engine::Edit*()>>> parts()
    {
        // Functions rather than stored pointers, so one list reads the current state both after
        // binding and after the release.
        return {{"transport bar", [this] { return root->getTransportBar().getEdit(); }},
                {"timeline", [this] { return root->getTimeline().getEdit(); }},
                {"mixer", [this] { return root->getMixerPanel().getEdit(); }},
                {"master", [this] { return root->getMasterPanel().getEdit(); }},
                {"declicker", [this] { return declicker.getEdit(); }},
                {"transport stopper", [this] { return stopper.getEdit(); }},
                {"recorder", [this] { return recorder.getEdit(); }}};
    }

    ProjectManager manager{engine};
    zell::ClipDeclicker declicker;
    zell::TransportStopper stopper{engine};
    TimelineCommands commands;
    juce::OwnedArray<juce::DocumentWindow> floatingWindows;
    std::unique_ptr<EditBinder> binder;
};
} // namespace

TEST_F (EditBinderTest, EveryPartTakesTheBoundEditAndGivesItBackWithTheEditsWindows)
{
    binder->bind (&edit());

    for (const auto& [name, held] : parts())
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (held(), &edit());
    }

    EXPECT_TRUE (edit().getAutomationRecordManager().isWritingAutomation());
    EXPECT_TRUE (edit().getAutomationRecordManager().isReadingAutomation());

    // The array owns the window. The safe pointer turns null when the window is deleted, so it can
    // be checked after the release.
    juce::Component::SafePointer<juce::DocumentWindow> stripWindow (
        floatingWindows.add (new juce::DocumentWindow ("Channel Strip", juce::Colours::black, 0)));
    root->dockPianoRoll (*clipA);
    // The docked clip and the target track are further ties to the edit that the release has to
    // undo.
    root->getKeyboardPanel().setTargetTrack (trackA.get());

    binder->release();

    for (const auto& [name, held] : parts())
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (held(), nullptr);
    }

    EXPECT_EQ (stripWindow, nullptr) << "the edit's window outlived it";
    EXPECT_EQ (root->getDockedPianoRoll(), nullptr);
    EXPECT_EQ (root->getKeyboardPanel().getTargetTrack(), nullptr);
}
