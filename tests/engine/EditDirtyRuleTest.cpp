/*
 * Checks which changes to an edit's state count as unsaved work and which are bookkeeping. A table
 * makes one change per fresh edit and reads hasChangedSinceSaved(). The second half changes things
 * inside an input device subtree that is already there, asks the rule directly, and looks at the
 * stamps flushState() writes.
 */
#include "EngineTestSupport.h"

using namespace engine;

using EngineDirtyRule = test::EngineFixture;

TEST_F (EngineDirtyRule, BookkeepingChangesDoNotMakeTheProjectUnsaved)
{
    struct Case
    {
        const char* name;
        std::function<void (Edit&)> change;
        // True where the change has to leave the edit unsaved.
        bool counts;
    };

    const Case cases[] = {
        {"transport position",
         [] (Edit& e) { e.state.getChildWithName (IDs::TRANSPORT).setProperty (IDs::position, 3.0, nullptr); }, false},
        {"input routing",
         [] (Edit& e)
         {
             // Adds the routing first and then sets recordEnabled on it in the edit's own tree, so
             // the case covers both a new subtree and a property changed deep inside it.
             juce::ValueTree devices (IDs::INPUTDEVICES), instance (IDs::INPUTDEVICEINSTANCE),
                 destination (IDs::INPUTDEVICEDESTINATION);
             instance.appendChild (destination, nullptr);
             devices.appendChild (instance, nullptr);
             e.state.appendChild (devices, nullptr);
             e.state.getChildWithName (IDs::INPUTDEVICES)
                 .getChild (0)
                 .getChild (0)
                 .setProperty (IDs::recordEnabled, true, nullptr);
         },
         false},
        {"lastSignificantChange", [] (Edit& e) { e.state.setProperty (IDs::lastSignificantChange, "abc", nullptr); },
         false},
        {"modifiedBy", [] (Edit& e) { e.state.setProperty (IDs::modifiedBy, "me", nullptr); }, false},
        {"projectID", [] (Edit& e) { e.state.setProperty (IDs::projectID, "1_2", nullptr); }, false},
        {"a mute", [] (Edit& e) { e.insertNewAudioTrack ({})->setMute (true); }, true},
        {"a foreign property", [] (Edit& e) { e.state.setProperty ("rmSketch", "{}", nullptr); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Drops the previous case's edit, so the flag read below comes from this change alone.
        edits.clear();
        auto& edit = createEdit();
        c.change (edit);
        EXPECT_EQ (edit.hasChangedSinceSaved(), c.counts);
    }

    // Inside the volatile subtrees, every change is bookkeeping.
    auto& edit = createEdit();
    juce::ValueTree devices (IDs::INPUTDEVICES);
    devices.appendChild (juce::ValueTree (IDs::INPUTDEVICEINSTANCE), nullptr);
    edit.state.appendChild (devices, nullptr);
    // Clears the flag after the setup, leaving only the two nested changes to be judged.
    edit.resetChangedStatus();
    edit.state.getChildWithName (IDs::INPUTDEVICES).getChild (0).setProperty (IDs::deviceID, "x", nullptr);
    edit.state.getChildWithName (IDs::INPUTDEVICES)
        .getChild (0)
        .appendChild (juce::ValueTree (IDs::INPUTDEVICEDESTINATION), nullptr);
    EXPECT_FALSE (edit.hasChangedSinceSaved());

    EXPECT_TRUE (Edit::isChangeIgnoredByDirtyRule (edit.state.getChildWithName (IDs::TRANSPORT), IDs::looping));
    // Being on the EDIT element itself does not make a property bookkeeping: appVersion counts,
    // while lastSignificantChange, modifiedBy and projectID do not.
    EXPECT_FALSE (Edit::isChangeIgnoredByDirtyRule (edit.state, IDs::appVersion));

    // A significant change is stamped at flush; bookkeeping alone is not.
    edit.flushState();
    // Only routing has changed so far, so no stamp is written; the new track below is what brings
    // it.
    EXPECT_FALSE (edit.state.hasProperty (IDs::lastSignificantChange));
    edit.insertNewAudioTrack ({});
    edit.flushState();
    EXPECT_TRUE (edit.state.hasProperty (IDs::lastSignificantChange));
    EXPECT_TRUE (edit.state.hasProperty (IDs::modifiedBy));
}
