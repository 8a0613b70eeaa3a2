/*
 * Checks the transport bar's menus by building them and handing result ids back, mostly without
 * showing a menu. The fixture connects the bar's callbacks to a list of strings, so a test
 * compares what was reported and in which order. What a choice leaves behind is then read from the
 * edit's transport, the engine, the settings or the ticks of a menu built afresh. The overflow
 * test alone puts the bar on the desktop, because it needs a menu that really opens.
 */
#include "../engine/EngineTestSupport.h"

#include "app/Settings.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "tracks/TransportBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Named first among the fixture's bases, so JUCE's GUI is up before the engine and the bar are
// made, and goes down after them.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// A plain copy of what the tests compare, so it stays valid after the menu it came from, often a
// temporary, is gone.
struct Item
{
    int id;
    juce::String text;
    bool ticked, enabled;
};

/** The menu's items (not headers or separators), in order. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    // Items with id 0 are skipped, as JUCE reserves that number for what cannot be chosen. The
    // iterator does not go into submenus unless asked to.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0)
            items.push_back ({item.itemID, item.text, item.isTicked, item.isEnabled});

    return items;
}

std::vector<int> tickedIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    // The ids come in menu order, so a test's expected list has to follow that order too.
    for (const auto& item : itemsOf (menu))
        if (item.ticked)
            ids.push_back (item.id);

    return ids;
}

struct TransportBarMenus : protected GuiFirst, public engine::test::EngineFixture
{
    TransportBarMenus()
    {
        // At this width the tools fit and the overflow button stays hidden. The overflow test
        // narrows the bar for itself.
        bar.setSize (1400, 48);
        bar.onCountInChanged = [this] (int bars) { reports.add ("count-in " + juce::String (bars)); };
        bar.onGridChanged = [this] (double beats) { reports.add ("grid " + juce::String (beats)); };
        bar.onAutomationEditChanged = [this] (bool on) { reports.add ("edit " + juce::String ((int)on)); };
        bar.onAutomationDrawChanged = [this] (bool on) { reports.add ("draw " + juce::String ((int)on)); };
        bar.onAutomationLanesShowPan = [this] (bool pan) { reports.add ("pan " + juce::String ((int)pan)); };
        bar.onMetronomeChanged = [this] (bool on) { reports.add ("metronome " + juce::String ((int)on)); };
        bar.onOpenRiffmill = [this] { reports.add ("riffmill"); };
    }

    // The bar takes the engine from the fixture's base, which is complete before this member is
    // built.
    TransportBar bar{engine};
    juce::StringArray reports;
};
} // namespace

TEST_F (TransportBarMenus, CountInAndClickVolume)
{
    auto& edit = createEdit();

    // Without an edit the volume reads 0.6 and choosing one does nothing.
    EXPECT_EQ (tickedIds (bar.makeCountInMenu()), (std::vector<int>{2, 160}));
    // No edit is bound yet, so there is no transport to take the volume. The call must simply
    // return.
    bar.countInMenuResult (180);

    bar.setEdit (&edit);
    auto& transport = edit.getTransport();

    struct Case
    {
        float volume;
        std::vector<int> ticked;
    };

    // Ids for the volume are 100 plus the percentage. 0.62 is near enough to 60 % to tick 160, and
    // 0.05 still ticks 120, but 0.5 ticks no volume. The 2 in each list is the count-in of one
    // bar, which the volume does not touch.
    for (const auto& c : {Case{0.5f, {2}}, Case{0.62f, {2, 160}}, Case{0.05f, {2, 120}}, Case{1.0f, {2, 200}}})
    {
        SCOPED_TRACE (c.volume);
        transport.setClickGain (c.volume);
        EXPECT_EQ (tickedIds (bar.makeCountInMenu()), c.ticked);
    }

    bar.countInMenuResult (180);
    EXPECT_FLOAT_EQ (transport.getClickGain(), 0.8f);
    // The choice goes to the engine as well as to this edit's transport.
    EXPECT_FLOAT_EQ (engine.getLastClickLevel(), 0.8f);

    // A count-in's id is its number of bars plus one, so 3 reports 2 bars.
    bar.countInMenuResult (3);
    EXPECT_EQ (reports, juce::StringArray ("count-in 2"));
    // The default differs from the expected value, so a setting that was not stored would fail
    // here.
    EXPECT_EQ (zell::settings::getDouble ("countInBars", 1.0), 2.0);
    EXPECT_EQ (tickedIds (bar.makeCountInMenu()), (std::vector<int>{3, 180}));

    // JUCE gives 0 for a menu closed without a choice, so nothing may be added to the reports.
    bar.countInMenuResult (0);
    EXPECT_EQ (reports.size(), 1);

    // The click-track item is there only for a main window that can add one.
    const auto clickTrack = [this]
    {
        // Builds the menu anew on each call, so a callback connected between two calls shows in
        // the second.
        for (const auto& item : itemsOf (bar.makeCountInMenu()))
            if (item.id == 10)
                return item;

        // An item with id 0 and an empty text stands for "not found" and fails the comparisons
        // below.
        return Item{};
    };
    // Without its callback the item stays in the menu, disabled and with a remark. Connecting the
    // callback removes both.
    EXPECT_EQ (clickTrack().text, "Add a click track (woodblock on every beat) (not available yet)");
    EXPECT_FALSE (clickTrack().enabled);
    bar.onAddClickTrack = [this] { reports.add ("click track"); };
    EXPECT_EQ (clickTrack().text, "Add a click track (woodblock on every beat)");
    EXPECT_TRUE (clickTrack().enabled);
    bar.countInMenuResult (10);
    EXPECT_EQ (reports[1], "click track");

    // The settings file is plain XML an outside reader takes.
    juce::String output;
    // The value passes through float before int, so the script also takes a count that was stored
    // as "2.0".
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
values = {v.get('name'): v.get('val') for v in root.iter('VALUE')}
print(int(float(values['countInBars'])))
)",
                                        {zell::settings::settingsFile().getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "2") << zell::settings::settingsFile().loadFileAsString();
}

TEST_F (TransportBarMenus, GridResolution)
{
    struct Case
    {
        double grid;
        std::vector<int> ticked;
    };

    // Ids 1, 2 and 3 stand for one beat, a half and a quarter. A grid of 0.125 has no item here
    // and ticks nothing.
    for (const auto& c : {Case{0.125, {}}, Case{1.0, {1}}, Case{0.5, {2}}, Case{0.25, {3}}})
    {
        SCOPED_TRACE (c.grid);
        // Refers to this round's case, so it may be called only while the loop is running.
        bar.getGridBeats = [&c] { return c.grid; };
        EXPECT_EQ (tickedIds (bar.makeGridMenu()), c.ticked);
    }

    // Also drops the last lambda, whose case went away with the loop.
    bar.getGridBeats = nullptr;
    EXPECT_EQ (tickedIds (bar.makeGridMenu()), std::vector<int>{1}) << "no slot counts as a beat";

    // Five results give four reports: 0 is a closed menu and reports nothing, while 7, which has
    // no item of its own, ends up as 0.25 like 3.
    for (const auto r : {3, 1, 2, 0, 7})
        bar.gridMenuResult (r);

    EXPECT_EQ (reports, juce::StringArray ({"grid 0.25", "grid 1", "grid 0.5", "grid 0.25"}));
}

TEST_F (TransportBarMenus, AutomationMenuAndTooltip)
{
    auto& edit = createEdit();
    bar.setEdit (&edit);
    EXPECT_EQ (bar.automationButton.getTooltip(),
               "Automation (click for the menu): editing off, Draw off, lanes show Volume, Read ON");
    // At the start two items are ticked: 3, lanes showing volume, and 5, reading automation.
    EXPECT_EQ (tickedIds (bar.makeAutomationMenu()), (std::vector<int>{3, 5}));

    struct Case
    {
        int result;
        const char* report; // "" for none
        const char* tooltip;
    };

    // The rows form one sequence, each starting from the state the row above left, so they cannot
    // be reordered. Items 1, 2 and 5 switch something over, as the two rows with 1 show: "edit 1",
    // then "edit 0". Items 3 and 4 choose between volume and pan. Item 5 changes the edit directly
    // and so has no report.
    const Case cases[] = {
        {1, "edit 1", "editing ON, Draw off, lanes show Volume, Read ON"},
        {2, "draw 1", "editing ON, Draw ON, lanes show Volume, Read ON"},
        {4, "pan 1", "editing ON, Draw ON, lanes show Pan, Read ON"},
        {5, "", "editing ON, Draw ON, lanes show Pan, Read OFF - automation is ignored"},
        {0, "", "editing ON, Draw ON, lanes show Pan, Read OFF - automation is ignored"},
        {3, "pan 0", "editing ON, Draw ON, lanes show Volume, Read OFF - automation is ignored"},
        {1, "edit 0", "editing off, Draw ON, lanes show Volume, Read OFF - automation is ignored"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        // Cleared in each round, so a row compares only its own report.
        reports.clear();
        bar.automationMenuResult (c.result);
        EXPECT_EQ (reports.joinIntoString (","), c.report);
        EXPECT_EQ (bar.automationButton.getTooltip(), juce::String ("Automation (click for the menu): ") + c.tooltip);
    }

    // Item 5 came up once, so reading is now off in the edit itself and not just in the tooltip.
    EXPECT_FALSE (edit.getAutomationRecordManager().isReadingAutomation());
    EXPECT_EQ (tickedIds (bar.makeAutomationMenu()), (std::vector<int>{2, 3}));
    EXPECT_EQ (bar.volButton.getButtonText(), "Vol");

    // Binding an edit shows whether it reads automation.
    auto& reading = createEdit();
    // The bar still shows the first edit with reading off, so the button can be on only if binding
    // refreshes it.
    reading.getAutomationRecordManager().setReadingAutomation (true);
    bar.setEdit (&reading);
    EXPECT_TRUE (bar.readButton.getToggleState());
}

TEST_F (TransportBarMenus, TheOverflowListsHiddenToolsWithTheirTicks)
{
    // Too narrow for the whole bar, so some tools move into the overflow menu.
    bar.setSize (800, 48);
    EXPECT_TRUE (bar.overflowButton.isVisible());
    EXPECT_FALSE (bar.riffmillButton.isVisible());
    // Set without notification, so no metronome report gets into the list checked later.
    bar.metronomeButton.setToggleState (true, juce::dontSendNotification);

    juce::StringArray texts;
    std::vector<int> ticked;

    for (const auto& item : itemsOf (bar.makeOverflowMenu()))
    {
        texts.add (item.text);

        if (item.ticked)
            ticked.push_back (item.id);
    }

    EXPECT_EQ (texts, juce::StringArray ({"Riffmill", "Metronome", "Snap to grid", "Automation...", "Tap tempo",
                                          "Add track", "Chord track"}));
    // The ids follow the order of the list, so 2 is the metronome, 1 Riffmill and 4 the automation
    // menu used below.
    EXPECT_EQ (ticked, std::vector<int>{2});

    // A choice clicks the control as the bar would, after the current event.
    bar.overflowMenuResult (2);
    bar.overflowMenuResult (1);
    // An id with no entry behind it must be ignored.
    bar.overflowMenuResult (99);
    EXPECT_TRUE (reports.isEmpty());
    // The clicks are posted and not made at once, so the reports stay empty until the message loop
    // runs. The metronome was on, so its click reports 0.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (reports, juce::StringArray ({"metronome 0", "riffmill"}));
    EXPECT_FALSE (bar.metronomeButton.getToggleState());

    // The hidden automation button's menu opens at "⋯" (a menu shows only at a control on screen).
    bar.setVisible (true);
    bar.addToDesktop (0);
    // A menu of a process without the focus closes itself soon; other tests' windows on a shared display take the
    // focus, so the bar asks for it first (and goes on without it if the display will not give it).
    bar.toFront (true);

    // Waits at most 3 seconds for the focus, running the message loop so that the display's events
    // are handled.
    for (const auto end = juce::Time::getMillisecondCounter() + 3000;
         !juce::Process::isForegroundProcess() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    bar.overflowMenuResult (4);
    // Look in short steps while it is up, for as long as a loaded machine may take to open it.
    juce::Component* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    // The menu opens from the message loop, so the loop is run in short steps until a modal
    // component appears or 5 seconds have passed.
    for (const auto end = juce::Time::getMillisecondCounter() + 5000;
         menu == nullptr && juce::Time::getMillisecondCounter() < end;)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    }

    ASSERT_NE (menu, nullptr) << "no automation menu";
    // The automation button is hidden and has no useful place on screen, so the menu has to line
    // up with the overflow button, give or take 40 pixels.
    EXPECT_NEAR (menu->getScreenX(), bar.overflowButton.getScreenX(), 40);
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the closing menu finish before the bar it belongs to leaves the desktop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    bar.removeFromDesktop();

    // Widening the bar again must bring the tools back and empty the overflow list.
    bar.setSize (1400, 48);
    EXPECT_FALSE (bar.overflowButton.isVisible());
    EXPECT_TRUE (bar.riffmillButton.isVisible());
    EXPECT_TRUE (bar.getOverflowEntries().empty());
}

TEST_F (TransportBarMenus, UnitsAndReturnToStartAreStored)
{
    bar.switchUnits();
    bar.setReturnToStart (true);
    // The default passed is the opposite of what is expected, here and below, so a value that was
    // not written cannot pass by accident.
    EXPECT_TRUE (zell::settings::getBool ("gridShowBeats", false));

    // A second bar shares nothing with the first but the engine and the settings, so what it shows
    // was read from the store as it was built.
    TransportBar again (engine);
    EXPECT_EQ (again.unitsButton.getButtonText(), "Bars");
    EXPECT_TRUE (again.isReturningToStart());

    // Switches both settings back, which tests the other direction too.
    again.switchUnits();
    again.setReturnToStart (false);
    EXPECT_FALSE (zell::settings::getBool ("gridShowBeats", true));
    EXPECT_FALSE (zell::settings::getBool ("returnToStart", true));
}
