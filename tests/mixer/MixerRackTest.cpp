/*
 * Puts plugins and sends on the tracks of an edit, drives the strips' racks through the calls that
 * a menu answer, a drop or a click ends in, and checks the plugin lists, the slots or the saved
 * XML. A menu is built as a plain model first, and an id found in it goes back to the strip as the
 * user's answer. What would open a window is recorded instead: plugin names collect in opened, and
 * stripWindows counts the channel strip's. After a plugin list changes, settle() has to run before
 * the slots of an existing strip are read, because the rack is rebuilt later than the change.
 */
#include "MixerRackTestSupport.h"

#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/ReverbPlugin.h"
#include "engine/plugins/TestVst3Support.h"
#include "mixer/FxRackPopup.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "plugins/GatePlugin.h"
#include "plugins/SoundFontCache.h"
#include "timeline/BuiltInEffectMenu.h"

namespace
{
using zell::mixer::MenuEntry;
using RackTest = mixertest::RackFixture;

/** A menu model as lines: items with id and marks, "---", "# header", "> submenu" with its entries indented; the
    built-in effects are counted, not listed. */
void dump (const std::vector<MenuEntry>& entries, juce::StringArray& lines, const juce::String& indent = {})
{
    // The indent grows by two spaces per level of submenu, so an expected line also fixes the
    // level at which its entry stands.
    for (const auto& e : entries)
    {
        // The kinds are told apart first, so the last two branches see submenus only. The count
        // for "Add effect" takes in separators: 12 effects and one separator give "> Add effect
        // (13)".
        if (e.kind == MenuEntry::Kind::separator)
            lines.add (indent + "---");
        else if (e.kind == MenuEntry::Kind::header)
            lines.add (indent + "# " + e.text);
        else if (e.kind == MenuEntry::Kind::item)
            lines.add (indent + juce::String (e.id) + " " + e.text + (e.ticked ? " [x]" : "") +
                       (e.enabled ? "" : " (off)"));
        else if (e.text == "Add effect")
            lines.add (indent + "> Add effect (" + juce::String ((int)e.entries.size()) + ")");
        else
        {
            lines.add (indent + "> " + e.text);
            dump (e.entries, lines, indent + "  ");
        }
    }
}

// Looks at the given level only, not inside submenus, and gives the first match or nullptr. The
// result points into the vector passed in, so it may be used only while that menu lives.
const MenuEntry* findSubmenu (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.kind == MenuEntry::Kind::submenu && e.text == text)
            return &e;

    return nullptr;
}

juce::StringArray linesOf (const std::vector<MenuEntry>& entries)
{
    juce::StringArray lines;
    dump (entries, lines);
    return lines;
}

using mixertest::fakePlugin;

// The index is a position in the whole plugin list, fader and meter included: 0 puts the plugin at
// the head, and faderIndex (track) puts it directly in front of the fader.
engine::Plugin::Ptr insert (engine::AudioTrack& track, const juce::String& type, int index)
{
    return track.pluginList.insertPlugin (track.edit.getPluginCache().createNewPlugin (type, {}), index);
}

// Ordinary tracks, FX channels (with and without senders) and group buses each get their own menu.
TEST_F (RackTest, TheAddMenuOfEachKindOfStrip)
{
    // A gets one of everything its menu can reflect: an insert to open and remove, a send that
    // ticks FX 1 and a route that ticks Bus 1. B stays as created, so the difference between their
    // two menus comes from these calls alone.
    auto& a = add ("A");
    add ("B");
    auto* bus = MixerPanel::createGroupBus (edit);
    MixerPanel::createFxChannel (edit);
    MixerPanel::createFxChannel (edit);
    insert (a, "reverb", zell::mixer::faderIndex (a));
    auto& stripA = stripFor (a);
    stripA.addSend (*find ("FX 1"));
    stripA.routeToGroupBus (*bus);

    struct Case
    {
        // The name finds the track again in the edit, and the lines are the complete menu in
        // order, so an entry too many fails as well as a missing one.
        const char* track;
        std::vector<juce::String> lines;
    };

    const Case cases[] = {
        {"A",
         {"51 Add SoundFont instrument (GM)", "50 Add instrument (4osc synth - for piano-roll testing)",
          "1013 Add Channel Strip  (gate + EQ + compressor)", "---", "> Add effect (13)", "> Send this track to FX",
          "  300 FX 1 [x]", "  301 FX 2", "---", "> Output to group bus", "  601 Bus 1 [x]", "  ---",
          "  600 Master (default)", "---", "# Open editor", "100 Reverb", "---", "# Remove", "200 Reverb"}},
        {"B",
         {"51 Add SoundFont instrument (GM)", "50 Add instrument (4osc synth - for piano-roll testing)",
          "1013 Add Channel Strip  (gate + EQ + compressor)", "---", "> Add effect (13)", "> Send this track to FX",
          "  300 FX 1", "  301 FX 2", "---", "> Output to group bus", "  601 Bus 1", "  ---",
          "  600 Master (default) [x]"}},
        {"FX 1",
         {"1013 Add Channel Strip  (gate + EQ + compressor)", "---", "> Add effect (13)", "---", "# Receiving from: A",
          "70 Delete this FX channel"}},
        {"FX 2",
         {"1013 Add Channel Strip  (gate + EQ + compressor)", "---", "> Add effect (13)", "---",
          "# No tracks sending here yet", "70 Delete this FX channel"}},
        {"Bus 1",
         {"1013 Add Channel Strip  (gate + EQ + compressor)", "---", "> Add effect (13)", "> Send this track to FX",
          "  300 FX 1", "  301 FX 2"}},
    };

    // B has a fader and a meter but no "Open editor" or "Remove" section, so those two are not
    // offered as plugins. For A the single insert appears twice, as 100 to open it and as 200 to
    // remove it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        EXPECT_EQ (linesOf (menuOf (*find (c.track)).entries).joinIntoString ("\n"),
                   juce::StringArray (c.lines.data(), (int)c.lines.size()).joinIntoString ("\n"));
    }

    // The built-in effects in the table's order, with the one separator.
    juce::StringArray effects;
    // The menu is a temporary here; it lasts until dump has returned, which is as long as the
    // pointer from findSubmenu is needed.
    dump (findSubmenu (menuOf (a).entries, "Add effect")->entries, effects);
    // An id is not a position: 1014 stands third and 1003 behind it, so an effect has to be looked
    // up by its id.
    EXPECT_EQ (effects.joinIntoString ("|"), "1001 Equaliser|1002 Compressor|1014 Limiter|1003 Reverb|1004 Delay|"
                                             "1005 Chorus|1006 Phaser|1007 High/Low-pass filter|---|"
                                             "1008 Distortion (drive)|1009 Tape (warmth)|1010 De-esser (vocals)|"
                                             "1012 Noise gate");

    // Without FX channels the send entry says how to get one; a strip takes the strip entry away.
    edit.deleteTrack (find ("FX 1"));
    // Both channels have to go, since one remaining would still give the send submenu instead of
    // the disabled entry 61. B is used for the check because it has no strip yet.
    edit.deleteTrack (find ("FX 2"));
    zell::addChannelStrip (find ("B")->pluginList, -1);
    const auto b = linesOf (menuOf (*find ("B")).entries);
    EXPECT_TRUE (b.contains ("61 Send to FX  (right-click empty mixer space to add one) (off)"))
        << b.joinIntoString ("\n");
    EXPECT_FALSE (b.contains ("1013 Add Channel Strip  (gate + EQ + compressor)"));
}

TEST_F (RackTest, KnownPluginsAreSortedIgnoringCaseAndSplitPastThirty)
{
    juce::KnownPluginList known;
    // The types are added out of order and in mixed case. A sort that minds case would put "Bravo
    // fx" before "apple fx", as capitals come first in ASCII.
    known.addType (fakePlugin ("Bravo fx", false, 1));
    known.addType (fakePlugin ("apple fx", false, 2));
    known.addType (fakePlugin ("Zither Synth", true, 3));
    known.addType (fakePlugin ("charlie", false, 4));

    // The list is handed over directly, so plugins known to the engine on this machine cannot
    // change the result.
    const auto menu = zell::mixer::buildStripAddMenu (add ("A"), known);
    juce::StringArray lines;
    dump (menu.entries, lines);
    const auto from = lines.indexOf ("> Add instrument (VSTi)");
    ASSERT_GE (from, 0) << lines.joinIntoString ("\n");
    // Ids follow the list's own order; only the names are sorted.
    juce::StringArray shown;
    // Six lines cover the two submenu titles, the one instrument and the three effects. The bound
    // on lines.size() lets a menu that is too short fail in the comparison below rather than in
    // the indexing.
    for (int i = from; i < from + 6 && i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        // Titles stay whole, while items lose everything up to the first space, which is their id.
        // The ids depend on the order of adding and are checked separately below.
        shown.add (line.startsWith (">") ? line : line.fromFirstOccurrenceOf (" ", false, false));
    }
    EXPECT_EQ (shown.joinIntoString ("|"),
               "> Add instrument (VSTi)|Zither Synth|> Add effect (VST)|apple fx|Bravo fx|charlie");

    // Each entry's id names the description it was made from.
    for (const auto* name : {"apple fx", "Bravo fx", "charlie", "Zither Synth"})
        EXPECT_EQ (zell::findHeaderMenuEntry (menu.entries, knownId (menu, name))->text, name);

    struct Case
    {
        // An empty list of submenus means that the plugins are expected as one flat list.
        int count;
        std::vector<juce::String> submenus;
    };

    const juce::String dots (juce::CharPointer_UTF8 ("  \xe2\x80\xa6  "));

    for (const auto& c :
         {Case{30, {}},
          Case{31, {"Long effect name" + dots + "Long effect name", "Long effect name" + dots + "Long effect name"}}})
    {
        SCOPED_TRACE (c.count);
        std::vector<zell::mixer::NamedId> pairs;

        // Counting from 10 keeps the numbers at two digits, so sorting by text and by number
        // agree. With 31 entries the names run from 10 to 40, and number 40 is the one left over
        // for the second submenu.
        for (int i = 0; i < c.count; ++i)
            pairs.push_back ({"Long effect name " + juce::String (i + 10), 2000 + i});

        zell::mixer::sortIgnoringCase (pairs);
        const auto items = zell::mixer::pluginMenuItems (pairs);

        // Thirty entries are the most that stay flat: the items come back directly, without a
        // submenu around them.
        if (c.submenus.empty())
        {
            ASSERT_EQ (items.size(), 30u);
            EXPECT_EQ (items.front().kind, MenuEntry::Kind::item);
            continue;
        }

        // One entry more gives two groups, of 30 and 1. A title joins the shortened names of the
        // group's first and last entries, so a group of one shows the same name twice.
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[0].text, c.submenus[0]);
        EXPECT_EQ (items[0].entries.size(), 30u);
        EXPECT_EQ (items[1].text, c.submenus[1]);
        ASSERT_EQ (items[1].entries.size(), 1u);
        EXPECT_EQ (items[1].entries[0].text, "Long effect name 40");
    }
}

// Effects, external plugins and strips go in front of the fader, instruments at the head; as saved on disk.
TEST_F (RackTest, PlacementInTheSavedProject)
{
    auto& t = add ("T");
    auto& strip = stripFor (t);
    // The plugin has to be known before the menu is built, since its id comes from that menu. An
    // id of 0 means that the menu has no such entry.
    engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    const auto gainId = knownId (menuOf (t), "ZellTestGain");
    ASSERT_NE (gainId, 0);

    // The order matters for the expected list: the reverb, the gain and the strip come to stand
    // one behind the other in front of the fader, while the instrument, chosen last, still goes to
    // the head.
    for (const auto id : {1003, gainId, (int)zell::mixer::channelStripId, (int)zell::mixer::add4OscId})
        choose (strip, id);

    // Only the two effects appear by name. The strip is counted in stripWindows, and choosing the
    // instrument opens nothing.
    EXPECT_EQ (opened.joinIntoString (","), "Reverb,ZellTestGain");
    EXPECT_EQ (stripWindows, 1);
    // The first "volume" in the result belongs to the channel strip and the second is the track's
    // fader, so the strip takes five places, from that "volume" to zellStripMeter. An external
    // plugin is saved with the type "vst" and is therefore shown by its name.
    EXPECT_EQ (readSaved (R"(
import sys, xml.etree.ElementTree as ET
track = [t for t in ET.parse(sys.argv[1]).getroot().iter('TRACK') if t.get('name') == 'T'][0]
print(' '.join(p.get('name') if p.get('type') == 'vst' else p.get('type') for p in track.findall('PLUGIN')))
)",
                          "placement"),
               "4osc reverb ZellTestGain volume zellGate 4bandEq compressor zellStripMeter volume level");

    // A track without a fader takes them at the end.
    auto bare = edit.insertNewAudioTrack ({nullptr, &t}, false);
    // This track was made without the usual plugins, so there is no fader to stand in front of.
    // stripFor runs before the choice is handled, which is why the meter is already in the list
    // and the delay ends up behind it.
    choose (stripFor (*bare), 1004);
    EXPECT_EQ (typesOf (*bare).joinIntoString (","), "level,delay") << "the strip gave it its meter first";
}

// The SoundFont instrument stays even when it has nothing to sound with, and says so.
TEST_F (RackTest, TheSoundFontInstrumentGoesFirstAndWarnsWithoutGmSf2)
{
    auto& t = add ("T");
    // The reverb at the head shows that the instrument is put in front of what is already there,
    // not just in front of the fader.
    insert (t, "reverb", 0);
    choose (stripFor (t), zell::mixer::addSoundFontId);
    EXPECT_EQ (typesOf (t).joinIntoString (","), "soundFont,reverb,volume,level");
    EXPECT_TRUE (opened.isEmpty());

    // Whether a default font exists depends on the machine, so the expected outcome is worked out
    // here and the test holds in both cases.
    const auto missing = !zell::SoundFontCache::getInstance().getDefaultFontFile().existsAsFile();
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    EXPECT_EQ (alert != nullptr && alert->getName() == "SoundFont is silent", missing);

    if (alert != nullptr)
    {
        // An alert left modal would still be the current modal component for the tests that
        // follow, so it is ended and the message loop gets a turn to take it down.
        alert->exitModalState (0);
        settle();
    }
}

TEST_F (RackTest, AFullTrackRefusesWithTheToastAndOpensNothing)
{
    engine::test::addKnownTestPlugin (engine, "ZellTestGain");

    struct Case
    {
        const char* name;
        // The number of plugins on the track before the choice, with its fader and meter counted
        // in.
        int plugins;
        // An id of 0 stands for ZellTestGain, whose id is known only once the menu has been built.
        int id;
        bool added;
    };

    // The limit is 16 plugins. A strip brings five, so on 11 it just fits (11 + 5 = 16) and on 12
    // it is refused (12 + 5 = 17), although single effects would still go in there.
    const Case cases[] = {
        {"an effect on 16", 16, 1003, false}, {"a VST3 on 16", 16, 0, false},    {"an instrument on 16", 16, 50, false},
        {"a strip on 12", 12, 1013, false},   {"a strip on 11", 11, 1013, true}, {"an effect on 15", 15, 1002, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& t = add (c.name);

        // Fills up from whatever a new track already holds, so the total is exact however many
        // plugins that is.
        while (t.pluginList.size() < c.plugins)
            insert (t, "phaser", 0);

        auto& strip = stripFor (t);
        // The rows share one fixture, so windows and toasts from the row before have to be
        // cleared, or they would count for this one.
        opened.clear();
        stripWindows = 0;
        zell::Toast::deleteAllLiveToasts();
        choose (strip, c.id != 0 ? c.id : knownId (menuOf (t), "ZellTestGain"));

        // A refused strip may not leave some of its parts behind: even one would make the list
        // longer than before and fail here.
        EXPECT_EQ (t.pluginList.size() > c.plugins, c.added);
        EXPECT_EQ (toasts().contains ("This track is full - remove an effect from it first."), !c.added);
        EXPECT_EQ (opened.size() + stripWindows, c.added ? 1 : 0) << "a window only for what went in";
    }
}

TEST_F (RackTest, EffectsOnAnFxChannelAreFullyWetAndAGateStartsAtMinus40)
{
    auto& a = add ("A");
    MixerPanel::createFxChannel (edit);
    auto* fx = find ("FX 1");

    // The same three choices, reverb, delay and gate, go to both kinds of track, so the kind alone
    // explains the different levels below.
    for (auto* t : {&a, fx})
        for (const auto id : {1003, 1004, 1012})
            choose (stripFor (*t), id);

    const auto* onFx = fx->pluginList.findFirstPluginOfType<engine::ReverbPlugin>();
    const auto* onTrack = a.pluginList.findFirstPluginOfType<engine::ReverbPlugin>();
    ASSERT_TRUE (onFx != nullptr && onTrack != nullptr);
    // An FX channel gets the signal through sends while the sending track still plays its own dry
    // sound, so any dry part here would double it. The limits 1 and 0 are compared exactly, the
    // fractions on the ordinary track with float tolerance.
    EXPECT_EQ (onFx->wetLevelParam->getCurrentValue(), 1.0f);
    EXPECT_EQ (onFx->dryLevelParam->getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (onTrack->wetLevelParam->getCurrentValue(), 0.33f);
    EXPECT_FLOAT_EQ (onTrack->dryLevelParam->getCurrentValue(), 0.4f);
    EXPECT_EQ (fx->pluginList.findFirstPluginOfType<engine::DelayPlugin>()->mixParam->getCurrentValue(), 1.0f);
    EXPECT_FLOAT_EQ (a.pluginList.findFirstPluginOfType<engine::DelayPlugin>()->mixParam->getCurrentValue(), 0.3f);

    // The gate's threshold does not depend on the kind of track, unlike the wet levels.
    for (auto* t : {&a, fx})
        EXPECT_EQ (t->pluginList.findFirstPluginOfType<zell::GatePlugin>()->getThresholdParameter()->getCurrentValue(),
                   -40.0f);

    // This gate is in no track and did not come from the menu, which shows that the function needs
    // only the plugin itself.
    auto gate = edit.getPluginCache().createNewPlugin (zell::GatePlugin::xmlTypeName, {});
    zell::setGateDefaultThreshold (*gate);
    EXPECT_EQ (dynamic_cast<zell::GatePlugin*> (gate.get())->getThresholdParameter()->getCurrentValue(), -40.0f);
}

// The menu stands open while a scan may put entries in front and the user may delete what it lists.
TEST_F (RackTest, TheAnswerActsOnWhatTheMenuShowedAndOnlyOnWhatIsStillThere)
{
    auto& a = add ("A");
    MixerPanel::createFxChannel (edit);
    auto& known = engine.getPluginManager().knownPluginList;
    const auto sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    auto& strip = stripFor (a);
    // The pointer keeps the plugin alive after it is deleted from the track, so the test can still
    // ask it whether it belongs to the edit.
    auto reverb = insert (a, "reverb", zell::mixer::faderIndex (a));

    const auto menu = menuOf (a);
    const auto gainId = knownId (menu, "ZellTestGain");
    // Clearing and refilling moves both plugins one place down: ZellTestSine from 0 to 1 and
    // ZellTestGain from 1 to 2. An id resolved against the list as it is now would pick the wrong
    // plugin, so the menu's own record has to decide.
    known.clear();
    known.addType (fakePlugin ("Scanned meanwhile", false, 9));
    known.addType (sine);
    known.addType (gain);
    strip.handleAddMenuResult (menu, gainId);
    EXPECT_EQ (opened.joinIntoString (","), "ZellTestGain");

    // With the reverb gone, ZellTestGain moves up to its place in front of the fader. Answer 100
    // taken as a position would now open that plugin, and the empty opened list below rules this
    // out.
    reverb->deleteFromParent();
    edit.deleteTrack (find ("FX 1"));
    opened.clear();

    // These are the old menu's entries to open the reverb, to remove it and to send to FX 1. Their
    // targets no longer exist, so each has to do nothing.
    for (const auto id : {100, 200, 300})
        strip.handleAddMenuResult (menu, id);

    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>(), nullptr);
    EXPECT_FALSE (reverb->isPartOfEdit());
}

TEST_F (RackTest, ASecondBandInABoxOpensTheLoadedOne)
{
    auto& a = add ("A");
    auto& b = add ("B");
    engine::test::addKnownTestPlugin (engine, "ZellTestBand");
    // The plugin's own name differs from the name it is added under, and the menu lists it by its
    // own. The id is used for both tracks, as nothing is added to the known plugins in between.
    const auto id = knownId (menuOf (a), "Zell Band-in-a-Box Test");
    ASSERT_NE (id, 0);
    choose (stripFor (a), id);
    auto* band = a.pluginList.findFirstPluginOfType<engine::ExternalPlugin>();
    ASSERT_NE (band, nullptr);
    // Loading is completed here so that the first copy has a running instance before the second
    // one is asked for.
    band->finishLoading();
    ASSERT_NE (band->getAudioPluginInstance(), nullptr) << band->getLoadError();

    opened.clear();
    // An unchanged count on B means that the name in opened can only be that of A's copy.
    const auto before = b.pluginList.size();
    choose (stripFor (b), id);
    EXPECT_EQ (b.pluginList.size(), before);
    EXPECT_EQ (opened.joinIntoString (","), "Zell Band-in-a-Box Test");
    EXPECT_TRUE (toasts().contains ("Zell Band-in-a-Box Test is already in this project, so here it is. One copy can "
                                    "make all your tracks."))
        << toasts().joinIntoString ("\n");
}

// A strip shows as one slot in front of the others; faders, meters and sends get none.
TEST_F (RackTest, SlotsLayoutAndTheChannelStripSlot)
{
    auto& t = add ("T");
    insert (t, "phaser", 0);
    // The strip goes in behind the phaser on purpose: its slot still has to come first in the
    // rack, whatever its place in the plugin list.
    zell::addChannelStrip (t.pluginList, 1);
    insert (t, "reverb", zell::mixer::faderIndex (t));
    auto& strip = stripFor (t);

    juce::StringArray slots;
    for (auto* slot : strip.pluginSlots)
        slots.add ((slot->isStripSlot ? juce::String ("Channel Strip") : slot->plugin->getName()) + "@" +
                   juce::String (slot->getY()));
    // A row is 25 pixels high, so three slots stand at 0, 25 and 50 and the add button follows at
    // 75. The strip's five plugins take one row together.
    EXPECT_EQ (slots.joinIntoString (","), "Channel Strip@0,Phaser@25,Reverb@50");
    EXPECT_EQ (strip.addEffectButton.getY(), 75);
    EXPECT_EQ (strip.pluginSlots[1]->getWidth(), strip.rackViewport.getWidth() - 8);

    // A plain click opens; the right button and a moved press do not.
    auto event = [] (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
    {
        // The press is fixed at (10, 10) and only the release position varies. The last argument
        // tells the event whether the mouse moved far enough since the press to count as a drag.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, {10.0f, 10.0f}, now, 1, dragged);
    };
    auto& phaser = *strip.pluginSlots[1];
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // Three releases follow on the phaser's slot: a plain one, one moved by 6 pixels and marked as
    // a drag, and one with the right button. Only the first may open, so "Phaser" stands once in
    // opened.
    phaser.mouseDown (event (phaser, {10, 10}, left, false));
    phaser.mouseUp (event (phaser, {10, 10}, {}, false));
    phaser.mouseDown (event (phaser, {10, 10}, left, false));
    phaser.mouseUp (event (phaser, {16, 10}, {}, true));
    phaser.mouseUp (event (phaser, {10, 10}, juce::ModifierKeys::rightButtonModifier, false));
    strip.pluginSlots[0]->mouseUp (event (*strip.pluginSlots[0], {10, 10}, {}, false));
    EXPECT_EQ (opened.joinIntoString (","), "Phaser");
    EXPECT_EQ (stripWindows, 1);

    // Result 1 means different things by slot: on a plugin's slot it switches the plugin off and
    // leaves it in the list, on the strip's slot it takes the whole strip out.
    phaser.handleMenuResult (1);
    EXPECT_FALSE (phaser.plugin->isEnabled());

    strip.pluginSlots[0]->handleMenuResult (1);
    EXPECT_FALSE (zell::mixer::hasChannelStrip (t));
    EXPECT_EQ (typesOf (t).joinIntoString (","), "phaser,reverb,volume,level");
    // With the strip gone, its entry is offered again in the add menu.
    EXPECT_NE (zell::findHeaderMenuEntry (menuOf (t).entries, zell::mixer::channelStripId), nullptr);
}

TEST_F (RackTest, AWholeStripOrAMoveRebuildsTheRackOnce)
{
    auto& t = add ("T");
    insert (t, "phaser", 0);
    insert (t, "chorus", 0);
    auto& strip = stripFor (t);
    // Rebuilds still waiting from the two inserts and the new strip have to be over before the
    // count is taken, or they would be added to the next one.
    settle();
    const auto before = strip.getRackRebuildCount();

    // Five plugins go into the list one after another, and the rack may answer with one rebuild
    // only.
    zell::addChannelStrip (t.pluginList, zell::mixer::faderIndex (t));
    settle();
    EXPECT_EQ (strip.getRackRebuildCount(), before + 1);
    EXPECT_EQ (strip.pluginSlots.size(), 3);

    // Both plugins were inserted at 0, so the slots are the strip, Chorus and Phaser. A null
    // target means the end of the inserts, so Chorus moves from slot 1 to slot 2. Without Alt, a
    // drop on the plugin's own track is still a move, not a copy.
    EXPECT_EQ (zell::mixer::dropPlugin (*strip.pluginSlots[1]->plugin, t, nullptr, false),
               zell::mixer::DropResult::moved);
    settle();
    EXPECT_EQ (strip.getRackRebuildCount(), before + 2);
    EXPECT_EQ (strip.pluginSlots[2]->plugin->getName(), "Chorus");
}

// The row under the drop decides: a slot's upper half is in front of it.
TEST_F (RackTest, DropRowsWithinATrack)
{
    auto& t = add ("T");
    zell::addChannelStrip (t.pluginList, 0);
    for (const auto* type : {"chorus", "phaser", "delay"})
        insert (t, type, zell::mixer::faderIndex (t));
    auto& strip = stripFor (t);

    // insertPluginsOf leaves out the strip's parts, the fader and the meter, so the text shows
    // only what a user can reorder.
    const auto inserts = [&t]
    {
        juce::StringArray types;
        for (auto* p : zell::mixer::insertPluginsOf (t))
            types.add (p->getPluginType());
        return types.joinIntoString (",");
    };

    struct Case
    {
        const char* what;
        // The slot is the index of the row being dragged, with the strip at 0, and y is the drop's
        // height within the rack content.
        int slot, y;
        const char* expected;
    };

    // The rows build on one another, each starting from the order the last one left. Rows are 25
    // pixels high: y 52 is in the upper half of the row from 50 to 75, and y 64 is past its middle
    // at 62.5, so that drop goes in front of the row at 75.
    const Case cases[] = {
        {"the upper half of its own slot", 2, 52, "chorus,phaser,delay"},
        {"below the last slot: in front of the fader", 1, 200, "phaser,delay,chorus"},
        {"the strip's row: in front of the first insert", 3, 5, "chorus,phaser,delay"},
        {"the lower half of a slot: in front of the next", 1, 64, "phaser,chorus,delay"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The slot is looked up by index for every row, since a move rebuilds the rack and a slot
        // kept from before could be gone.
        strip.rackContent.dropSlot (*strip.pluginSlots[c.slot], c.y, false);
        settle();
        EXPECT_EQ (inserts(), c.expected);
        EXPECT_EQ (strip.rackContent.dropIndicatorY, -1);
        // A drop at the end has to stop directly in front of the fader; behind it, the plugin
        // would no longer be affected by the fader's level.
        EXPECT_EQ (t.pluginList.indexOf (zell::mixer::insertPluginsOf (t).getLast().get()) + 1,
                   zell::mixer::faderIndex (t));
    }
}

// Between tracks a drop copies with fresh ids, Alt moves the plugin itself (its instance and unsaved settings
// with it), and a full target refuses before the source lets go.
TEST_F (RackTest, CopyAndAltMoveBetweenTracks)
{
    auto& a = add ("A");
    auto& b = add ("B");
    auto reverb = insert (a, "reverb", zell::mixer::faderIndex (a));
    // A value other than the default shows later that the copy took over the settings and is not
    // just a new reverb.
    dynamic_cast<engine::ReverbPlugin*> (reverb.get())->roomSizeParam->setParameter (0.9f, juce::sendNotification);
    const auto gainDescription = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    auto gain = a.pluginList.insertPlugin (
        edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, gainDescription),
        zell::mixer::faderIndex (a));
    auto* external = dynamic_cast<engine::ExternalPlugin*> (gain.get());
    ASSERT_NE (external, nullptr);
    external->finishLoading();
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();

    auto& stripA = stripFor (a);
    auto& stripB = stripFor (b);
    // A height of 500 is below B's rows, so the copy goes to the end of its inserts, directly in
    // front of the fader.
    stripB.rackContent.dropSlot (*stripA.pluginSlots[0], 500, false);
    settle();
    EXPECT_EQ (typesOf (a).joinIntoString (","), "reverb,vst,volume,level");
    EXPECT_EQ (typesOf (b).joinIntoString (","), "reverb,volume,level");
    auto* copy = b.pluginList.findFirstPluginOfType<engine::ReverbPlugin>();
    EXPECT_FLOAT_EQ (copy->roomSizeParam->getCurrentValue(), 0.9f);
    EXPECT_NE (copy, reverb.get());

    // More than 8 ids are asked for so that a file with hardly any ids cannot pass just because
    // nothing in it is repeated.
    EXPECT_EQ (readSaved (R"(
import sys, collections, xml.etree.ElementTree as ET
ids = [e.get('id') for e in ET.parse(sys.argv[1]).getroot().iter() if e.get('id') is not None]
print(len(ids) > 8, [i for i, n in collections.Counter(ids).items() if n > 1])
)",
                          "copied"),
               "True []");

    // Set on the instance just before the move, not yet in the plugin's state.
    auto* parameter = engine::test::findInstanceParameter (*external, "Gain");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (0.75f);
    // The address is kept for the comparison after the move: a plugin made anew from its saved
    // state would have another instance, and the gain set a moment ago would be lost.
    auto* instance = external->getAudioPluginInstance();
    // The gain is A's second slot. Height 0 is the upper half of B's first row, so it lands in
    // front of the copied reverb.
    stripB.rackContent.dropSlot (*stripA.pluginSlots[1], 0, true);
    settle();
    EXPECT_EQ (typesOf (a).joinIntoString (","), "reverb,volume,level");
    EXPECT_EQ (typesOf (b).joinIntoString (","), "vst,reverb,volume,level");
    EXPECT_EQ (external->getAudioPluginInstance(), instance);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.75f);
    EXPECT_EQ (readSaved (R"(
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    print(t.get('name'), ','.join(p.get('name') or p.get('type') for p in t.findall('PLUGIN')))
)",
                          "moved"),
               "A reverb,volume,level\nB ZellTestGain,reverb,volume,level");

    // B filled up: an Alt drop of A's reverb is refused and A keeps it.
    while (b.pluginList.canInsertPlugin())
        insert (b, "phaser", 0);
    // B's rack has to catch up with the added plugins before the next drop is measured against its
    // rows.
    settle();
    // Taking the reverb out of A first and finding B full afterwards would lose it, so A's
    // unchanged list is the point of this check.
    stripB.rackContent.dropSlot (*stripA.pluginSlots[0], 0, true);
    EXPECT_EQ (typesOf (a).joinIntoString (","), "reverb,volume,level");
    EXPECT_TRUE (toasts().contains ("This track is full - remove an effect from it first."));
}

TEST_F (RackTest, SendSlotsDragDoubleClickMuteAndToggle)
{
    auto& a = add ("A");
    MixerPanel::createFxChannel (edit);
    auto& fx = *find ("FX 1");
    auto& strip = stripFor (a);
    strip.addSend (fx);
    settle();
    ASSERT_EQ (strip.sendSlots.size(), 1);
    auto& slot = *strip.sendSlots[0];
    EXPECT_EQ (typesOf (a)[typesOf (a).size() - 1], "auxsend") << "appended after the fader";
    EXPECT_EQ (slot.targetName(), "FX 1");
    EXPECT_EQ (slot.levelText(), "0.0");
    EXPECT_EQ (slot.getY(), 25) << "below the add button";

    // Plays a whole drag, from the press at x 50 over one move to the release dx pixels further.
    // The press position in the events stays at 50, so the distance can be read from them.
    const auto drag = [&slot] (int dx)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto at = [&] (float x, bool dragged)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 10.0f},
                                     juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slot, &slot,
                                     now, {50.0f, 10.0f}, now, 1, dragged);
        };
        slot.mouseDown (at (50.0f, false));
        slot.mouseDrag (at (50.0f + (float)dx, true));
        slot.mouseUp (at (50.0f + (float)dx, true));
    };

    drag (-slot.getWidth());
    EXPECT_EQ (slot.levelText(), "off");
    // Twice the slot's width ends beyond its right edge, so the level has to stop at its upper
    // limit of +6 dB.
    drag (slot.getWidth() * 2);
    EXPECT_EQ (slot.levelText(), "+6.0");
    EXPECT_FALSE (slot.dragging);

    slot.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 1.0f,
                                             0.0f, 0.0f, 0.0f, 0.0f, &slot, &slot, juce::Time::getCurrentTime(),
                                             {5.0f, 5.0f}, juce::Time::getCurrentTime(), 2, false));
    EXPECT_EQ (slot.levelText(), "0.0");

    auto* send = a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>();
    // A level other than the default of 0 dB shows that unmuting brings back the old value. The
    // check allows a small difference, as the level may pass through a conversion between gain and
    // decibels.
    send->setGainDb (-6.0f);
    slot.handleMenuResult (2);
    EXPECT_EQ (slot.levelText(), "off");
    EXPECT_TRUE (send->isMute());
    slot.handleMenuResult (2);
    EXPECT_NEAR (send->getGainDb(), -6.0f, 1e-4f);

    strip.refresh();
    EXPECT_EQ (strip.sendsLabel.getText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 ")) + "FX 1");

    // The same entry switches it off, duplicates too; "Remove this send" takes one away.
    a.pluginList.insertPlugin (send->state.createCopy(), -1);
    // The track now has two sends to the same channel. Switching off only the first would leave
    // the other one sounding while the user thinks the send is gone.
    strip.addSend (fx);
    EXPECT_EQ (a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>(), nullptr);
    strip.addSend (fx);
    // The new send needs its slot before that slot's menu can be answered.
    settle();
    strip.sendSlots[0]->handleMenuResult (3);
    EXPECT_EQ (a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>(), nullptr);
}

TEST_F (RackTest, TheFxRackPopupShowsOneTracksRackAndClosesOnOpeningAWindow)
{
    auto& a = add ("A");
    auto& b = add ("B");
    insert (a, "phaser", 0);
    MixerPanel panel (engine);
    panel.setSize (800, 400);
    panel.setEdit (&edit);
    juce::StringArray windows;
    panel.onOpenPlugin = [&windows] (engine::Plugin& p) { windows.add (p.getName()); };

    panel.showFxRackForTrack (a, nullptr);
    auto* popup = panel.getFxRackPopup();
    ASSERT_NE (popup, nullptr);
    auto* strip = popup->getStrip();
    EXPECT_TRUE (strip->rackOnly);
    EXPECT_FALSE (strip->fader.isVisible());
    EXPECT_TRUE (strip->rackViewport.isVisible());
    EXPECT_EQ (popup->getWidth(), 220);
    // The height follows from the number of slots, here the one phaser; the add button's row is
    // not counted by the caller.
    EXPECT_EQ (popup->getHeight(), zell::mixer::rackOnlyHeight (1));
    EXPECT_EQ (zell::mixer::rackOnlyHeight (1), 88);

    // The rack grows with the track's plugins, and the popup with it.
    insert (a, "reverb", zell::mixer::faderIndex (a));
    settle();
    EXPECT_EQ (popup->getHeight(), zell::mixer::rackOnlyHeight (2));

    panel.showFxRackForTrack (b, nullptr);
    // The old popup is still there to be asked, but its strip has already gone. After settle() the
    // old pointer may no longer be used, so the popup is fetched from the panel again.
    EXPECT_EQ (popup->getStrip(), nullptr) << "the first one let go of its track";
    settle();
    popup = panel.getFxRackPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getStrip()->track.get(), &b);

    panel.showFxRackForTrack (a, nullptr);
    popup = panel.getFxRackPopup();
    // Calls the strip's callback as a click on the slot would. It has to reach the panel's own
    // onOpenPlugin, which fills windows, and close the popup as well.
    popup->getStrip()->onOpenPlugin (*a.pluginList[0]);
    settle (100);
    EXPECT_EQ (windows.joinIntoString (","), "Phaser");
    EXPECT_EQ (panel.getFxRackPopup(), nullptr) << "opening a window closed it";
}
} // namespace
