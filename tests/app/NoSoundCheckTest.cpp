/*
 * Runs the no-sound check on real edits and compares the findings it returns: their order, titles,
 * texts and the title line that sums them up. The fixture supplies the surroundings the check
 * looks at, such as Windows' mute, level and mono setting, the default output and the open audio
 * device, and a test changes these before calling run. Further tests call the findings' actions
 * and look at the edit, the undo history, the settings or the pages opened. Tables of cases share
 * one fixture, so its state has to be put back after each case.
 */
#include "NoSoundTestSupport.h"

#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

using nosoundtest::NoSoundFixture;

namespace
{
// The leading digit is the finding's severity: 0 is a problem, 1 is something to check, 2 is
// information. The title line counts the first two and leaves information out. These two rows turn
// up in most lists because the fixture plays through the null device and has no keyboard.
const juce::String playing = "2 Playing through Null Device", noKeyboard = "2 No MIDI keyboard found";
} // namespace

TEST (NoSoundNames, JoinNamesListsUpToTheLimitAndCountsTheRest)
{
    struct Case
    {
        juce::StringArray names;
        int max;
        const char* expected;
    };
    // The limit is inclusive: four names with a limit of 4 are listed in full, while a fifth
    // becomes "and 1 more", even though naming it would be about as short.
    const Case cases[] = {
        {{}, 4, ""},
        {{"A"}, 4, "A"},
        {{"A", "B", "C", "D"}, 4, "A, B, C, D"},
        {{"A", "B", "C", "D", "E"}, 4, "A, B, C, D, and 1 more"},
        {{"A", "B", "C", "D", "E", "F"}, 3, "A, B, C, and 3 more"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (zell::nosound::joinNames (c.names, c.max), c.expected);
    }
}

// The edge cases on real edits, each from the fixture's sound state: what is listed, in which order, under which
// title line.
TEST_F (NoSoundFixture, EachSituationGivesItsRowsProblemsFirst)
{
    struct Case
    {
        const char* name;
        std::function<void (NoSoundFixture&)> setUp;
        // Severity digit and title of each row in the order shown, so a wrong order fails just as
        // a missing row does.
        juce::StringArray expected;
        const char* titleLine;
        const char* text = ""; // in the first row that has one
    };

    // Guitar and the five added tracks make six soloed ones. The text names four and counts the
    // other two, as joinNames does with a limit of 4.
    const auto soloSix = [] (NoSoundFixture& f)
    {
        f.guitar().setSolo (true);

        for (auto name : {"Bass", "Keys", "Drums", "Pad", "Lead"})
            f.addTrack (name, false).setSolo (true);
    };

    const Case cases[] = {
        {"all is well", [] (NoSoundFixture&) {}, {playing, noKeyboard}, "Nothing found that would stop the sound."},
        {"Windows muted, master at -45 dB",
         [] (NoSoundFixture& f)
         {
             // Both rows are problems, so neither of the severities decides their order here;
             // Windows' volume still has to come before the master.
             f.muted = true;
             f.current->getMasterVolumePlugin()->setVolumeDb (-45.0f);
         },
         {"0 Windows' volume is muted", "0 The master volume is turned down", playing, noKeyboard},
         "2 problems - top of the list first."},
        {"and one soloed track",
         [] (NoSoundFixture& f)
         {
             f.muted = true;
             f.current->getMasterVolumePlugin()->setVolumeDb (-45.0f);
             // Solo only needs checking, so its row goes below both problems and above the
             // information. The title line counts the two groups separately.
             f.guitar().setSolo (true);
         },
         {"0 Windows' volume is muted", "0 The master volume is turned down", "1 Solo is on", playing, noKeyboard},
         "2 problems, 1 to check - top of the list first.",
         "The master is at -45 dB - almost silent."},
        {"only a soloed track",
         [] (NoSoundFixture& f) { f.guitar().setSolo (true); },
         {"1 Solo is on", playing, noKeyboard},
         "1 thing to check.",
         "Only the soloed track plays: Guitar. Every other track is silent until solo is off."},
        {"six soloed tracks",
         soloSix,
         {"1 Solo is on", playing, noKeyboard},
         "1 thing to check.",
         "Only the soloed tracks play: Guitar, Bass, Keys, Drums, and 2 more."},
        {"an ASIO device with Windows muted",
         [] (NoSoundFixture& f)
         {
             // Windows is muted here as well, but ASIO bypasses its mixer. The mute must therefore
             // give no problem row, only the note that Windows' volume doesn't apply.
             f.muted = true;
             f.openDevice ("ASIO", "Focusrite USB ASIO");
         },
         {"2 Playing through Focusrite USB ASIO", "2 ASIO: Windows' volume and default output don't apply", noKeyboard},
         "Nothing found that would stop the sound.",
         "ASIO, 48000 Hz, buffer 256 samples."},
        {"Windows plays through the headphones",
         [] (NoSoundFixture& f)
         {
             // The row needs both names: the output Windows uses and the device that is open. It
             // is a thing to check, not a problem, since sound does come out somewhere.
             f.systemDefault = "Headphones";
             f.openDevice ("Windows Audio", "Speakers");
         },
         {"1 Windows plays through another output", "2 Playing through Speakers", noKeyboard},
         "1 thing to check.",
         "Windows' sound goes to Headphones, but Zellbox plays through Speakers."},
        {"Windows all the way down and Mono audio on",
         [] (NoSoundFixture& f)
         {
             // A level of 0.02 counts as all the way down. The next case uses 0.03, which gives no
             // row, so the limit lies between the two.
             f.level = 0.02f;
             f.monoOn = true;
         },
         {"0 Windows' volume is all the way down", "1 Windows \"Mono audio\" is on", playing, noKeyboard},
         "1 problem, 1 to check - top of the list first."},
        {"Windows at 3 per cent",
         [] (NoSoundFixture& f) { f.level = 0.03f; },
         {playing, noKeyboard},
         "Nothing found that would stop the sound."},
        {"faders at -45 and -20 dB",
         [] (NoSoundFixture& f)
         {
             // Only Quiet may be named. Guitar at -20 dB is above the -40 dB limit, and Empty is
             // far below it but has no clips, so its fader silences nothing.
             f.guitar().getVolumePlugin()->setVolumeDb (-20.0f);
             f.addTrack ("Quiet", true).getVolumePlugin()->setVolumeDb (-45.0f);
             f.addTrack ("Empty", false).getVolumePlugin()->setVolumeDb (-60.0f);
         },
         {"1 Tracks turned all the way down", playing, noKeyboard},
         "1 thing to check.",
         "Quiet - the fader is below -40 dB."},
        {"playhead 0.4 s past the end",
         [] (NoSoundFixture& f) { f.current->getTransport().setPosition (4.4); },
         {playing, noKeyboard},
         "Nothing found that would stop the sound."},
        {"playhead 0.6 s past the end",
         [] (NoSoundFixture& f) { f.current->getTransport().setPosition (4.6); },
         {"1 The playhead is after the end of the music", playing, noKeyboard},
         "1 thing to check.",
         "The last clip ends at bar 3. Pressing Play from here plays silence."},
        {"Riffmill turned down",
         [] (NoSoundFixture&) { zell::settings::setDouble ("rmMasterGain", 0.04); },
         {"1 Riffmill's volume is turned down", playing, noKeyboard},
         "1 thing to check."},
        {"Riffmill at its default",
         [] (NoSoundFixture&) { zell::settings::setDouble ("rmMasterGain", 0.75); },
         {playing, noKeyboard},
         "Nothing found that would stop the sound."},
        {"no device and no clips",
         [] (NoSoundFixture& f)
         {
             // Without a device the row about playing goes and a problem takes its place. Removing
             // Guitar's only clip leaves the project empty, which is just a thing to check.
             f.devices().deviceManager.closeAudioDevice();
             f.guitar().getClips()[0]->removeFromParent();
         },
         {"0 No audio device is open", "1 This project has no clips yet", noKeyboard},
         "1 problem, 1 to check - top of the list first."},
        {"muted, muted by its bus, a muted clip, MIDI alone and a missing plugin",
         [] (NoSoundFixture& f)
         {
             // Guitar is muted by itself and Vocal through its bus, yet both share one "Muted
             // tracks" row. In "1 1 muted clip" the first digit is the severity and the second the
             // number of clips.
             f.guitar().setMute (true);
             auto& bus = f.addTrack ("Bus", false);
             bus.state.setProperty (zell::IDs::zellGroupBus, true, nullptr);
             bus.setMute (true);
             auto& vocal = f.addTrack ("Vocal", true);
             vocal.getOutput().setOutputToTrack (&bus);
             vocal.getClips()[0]->setMuted (true);
             // Keys causes both problems: its plugin can't be loaded from a path that doesn't
             // exist, and without that plugin its MIDI has no instrument.
             auto& keys = f.addTrack ("Keys", false);
             keys.insertMIDIClip ({0.0, 2.0});
             juce::PluginDescription missing;
             missing.name = "Vintage Strings";
             missing.pluginFormatName = "VST3";
             missing.fileOrIdentifier = "/nowhere/Vintage Strings.vst3";
             keys.pluginList.insertPlugin (
                 f.current->getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, missing), 0);
             // Synth has MIDI too, but its built-in synthesiser loads and counts as an instrument,
             // so the text names Keys alone and says "has".
             auto& synth = f.addTrack ("Synth", false);
             synth.insertMIDIClip ({0.0, 2.0});
             synth.pluginList.insertPlugin (f.current->getPluginCache().createNewPlugin ("4osc", {}), 0);
         },
         {"0 MIDI with no instrument", "0 A plugin didn't load", "1 Muted tracks", "1 1 muted clip", playing,
          noKeyboard},
         "2 problems, 2 to check - top of the list first.",
         "Keys has MIDI but nothing to play it."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken before the case changes anything, so the edit can be rebuilt from it at the end of
        // the loop.
        const juce::String snapshot = toXml (current->state);
        c.setUp (*this);
        const auto findings = run();
        EXPECT_EQ (titles (findings).joinIntoString (" | "), c.expected.joinIntoString (" | "));
        EXPECT_EQ (zell::nosound::titleLine (findings), c.titleLine);

        // Cases without a text are checked by their titles and title line alone.
        if (juce::String (c.text).isNotEmpty())
        {
            // The texts are joined so that the case needn't say which row its wording belongs to.
            juce::String texts;

            for (const auto& finding : findings)
                texts << finding.text << "\n";

            EXPECT_TRUE (texts.contains (c.text)) << texts;
        }

        // Back to the fixture's state for the next case.
        edits.clear();
        // The old edit is dropped just before, so current has to point at the rebuilt one before
        // anything uses it again.
        current = &createEdit (juce::ValueTree::fromXml (snapshot));
        // An empty optional means that the system gives no answer, which is different from "not
        // muted" or a level of zero.
        muted = monoOn = std::nullopt;
        level = std::nullopt;
        systemDefault = {};
        // Settings aren't part of the edit's XML. Without this, the 0.04 from the Riffmill case
        // would carry over to later cases.
        zell::settings::setString ("rmMasterGain", {});
        // Brings back the null device after cases that opened another one or closed it; the
        // expected "Playing through Null Device" depends on it.
        openDevice (engine::NullAudioIODeviceType::typeName, engine::NullAudioIODeviceType::deviceName);
    }
}

TEST_F (NoSoundFixture, TheMuteTextNamesOwnAndBusMutesAndTheMidiRowCountsItsTracks)
{
    guitar().setMute (true);
    auto& bus = addTrack ("Bus", false);
    // The table above marks its bus as a group bus; this one is an effects channel, and its mute
    // has to silence Vocal in the same way.
    bus.state.setProperty (zell::IDs::zellFxChannel, true, nullptr);
    bus.setMute (true);
    addTrack ("Vocal", true).getOutput().setOutputToTrack (&bus);
    addTrack ("Keys", false).insertMIDIClip ({0.0, 2.0});
    addTrack ("Lead", false).insertMIDIClip ({0.0, 2.0});

    const auto findings = run();
    const auto* muted = find (findings, "Muted tracks");
    ASSERT_NE (muted, nullptr);
    // The bus is muted as well but isn't listed among the muted tracks; it is only given as the
    // reason for Vocal's silence.
    EXPECT_EQ (muted->text, "Muted: Guitar. Silent because the bus they play into is muted: Vocal. A muted track "
                            "plays nothing (its M button is lit).");
    const auto* midi = find (findings, "MIDI with no instrument");
    ASSERT_NE (midi, nullptr);
    // Two tracks turn the verb into "have", where the single track in the table gets "has".
    EXPECT_TRUE (midi->text.startsWith ("Keys, Lead have MIDI but nothing to play it.")) << midi->text;
}

TEST_F (NoSoundFixture, TheMidiRowSaysWhichKeyboardsAreOn)
{
    auto& keys = devices().createVirtualMidiInput ("Test Keys");
    // A keyboard that is present but switched off gets a row of its own, different from the one
    // for no keyboard at all, because the remedy is in the settings.
    keys.setEnabled (false);
    const auto findings = run();
    const auto* off = find (findings, "No MIDI keyboard is switched on");
    ASSERT_NE (off, nullptr);
    EXPECT_EQ (off->text, "Found Test Keys, but it's switched off in Audio & input settings > MIDI inputs.");
    EXPECT_EQ (off->actionLabel, "Audio & input settings...");
    ASSERT_TRUE (off->action != nullptr);
    off->action();
    // The row's action goes through the fixture's function for opening the settings, which counts
    // its calls.
    EXPECT_EQ (settingsOpened, 1);

    keys.setEnabled (true);
    // The list from run is temporary, so the result of find is only compared with null here and
    // not kept. The tests that read a finding hold the list in a variable first.
    EXPECT_NE (find (run(), "MIDI keyboard on: Test Keys"), nullptr);
}

// Each fix is one undo step under its own name, and the refreshed check no longer lists what it fixed.
TEST_F (NoSoundFixture, EachFixIsOneUndoStepOfItsName)
{
    struct Case
    {
        const char* title;
        // The name the undo history must show after the fix.
        const char* transaction;
        std::function<void (NoSoundFixture&)> setUp;
        std::function<bool (NoSoundFixture&)> isFixed;
    };

    const Case cases[] = {
        {"The master volume is turned down", "Set the master to 0 dB",
         [] (NoSoundFixture& f) { f.current->getMasterVolumePlugin()->setVolumeDb (-45.0f); },
         [] (NoSoundFixture& f) { return std::abs (f.current->getMasterVolumePlugin()->getVolumeDb()) < 0.01f; }},
        {"Solo is on", "Clear solo",
         [] (NoSoundFixture& f)
         {
             f.guitar().setSolo (true);
             f.addTrack ("Bass", false).setSolo (true);
         },
         [] (NoSoundFixture& f)
         { return !f.guitar().isSolo (false) && !f.current->getAudioTracks()[1]->isSolo (false); }},
        {"Muted tracks", "Unmute tracks",
         [] (NoSoundFixture& f)
         {
             f.guitar().setMute (true);
             // This mute must survive: an empty track isn't part of the finding, so the fix may
             // not touch it. isFixed expects Guitar unmuted and this track still muted.
             f.addTrack ("Muted and empty", false).setMute (true);
         },
         [] (NoSoundFixture& f)
         { return !f.guitar().isMuted (false) && f.current->getAudioTracks()[1]->isMuted (false); }},
        {"Tracks turned all the way down", "Set track volumes to 0 dB",
         [] (NoSoundFixture& f)
         {
             f.guitar().getVolumePlugin()->setVolumeDb (-45.0f);
             // At -20 dB this track is above the limit and must keep its level. Adding 20 to it
             // gives about 0 when it was left alone.
             f.addTrack ("At -20", true).getVolumePlugin()->setVolumeDb (-20.0f);
         },
         [] (NoSoundFixture& f)
         {
             return std::abs (f.guitar().getVolumePlugin()->getVolumeDb()) < 0.01f &&
                    std::abs (f.current->getAudioTracks()[1]->getVolumePlugin()->getVolumeDb() + 20.0f) < 0.01f;
         }},
        {"2 muted clips", "Unmute clips",
         [] (NoSoundFixture& f)
         {
             // The clips are on two different tracks, so the fix has to go through the whole edit
             // and still make one undo step.
             f.guitar().getClips()[0]->setMuted (true);
             f.addTrack ("Vocal", true).getClips()[0]->setMuted (true);
         },
         [] (NoSoundFixture& f)
         { return !f.guitar().getClips()[0]->isMuted() && !f.current->getAudioTracks()[1]->getClips()[0]->isMuted(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const juce::String snapshot = toXml (current->state);
        c.setUp (*this);
        auto& undo = current->getUndoManager();
        // Closes the transaction holding the case's own changes. Otherwise the fix could join it,
        // and the undo below would take back the setup as well.
        undo.beginNewTransaction();
        const auto before = toXml (current->state);

        const auto findings = run();
        const auto* finding = find (findings, c.title);
        ASSERT_NE (finding, nullptr) << titles (findings).joinIntoString (" | ");
        auto fix = finding->action;
        ASSERT_TRUE (fix != nullptr);
        fix();
        EXPECT_TRUE (c.isFixed (*this));
        // A fresh check must not list the finding any more, which shows that the fix and the check
        // agree on what counts as wrong.
        EXPECT_EQ (find (run(), c.title), nullptr);
        EXPECT_EQ (undo.getUndoDescription(), c.transaction);

        EXPECT_TRUE (undo.undo());
        // The whole state is compared, so a fix split over two transactions fails here: one undo
        // would bring back only part of it.
        EXPECT_EQ (toXml (current->state), before) << "one undo takes the whole fix back";

        edits.clear();
        current = &createEdit (juce::ValueTree::fromXml (snapshot));
    }
}

TEST_F (NoSoundFixture, OtherFixesMoveThePlayheadFollowAndOpenPages)
{
    // 30 seconds is far beyond the fixture's music, so the playhead row appears; its fix goes back
    // to the start.
    current->getTransport().setPosition (30.0);
    muted = true;
    monoOn = true;
    auto findings = run();
    find (findings, "The playhead is after the end of the music")->action();
    EXPECT_EQ (current->getTransport().getPosition(), 0.0);
    find (findings, "Windows' volume is muted")->action();
    find (findings, "Windows \"Mono audio\" is on")->action();
    // These two fixes can't change Windows themselves; they open the page where the user can, each
    // its own, recorded in the order of the calls.
    EXPECT_EQ (pagesOpened.joinIntoString (" "), "sound accessibility");

    systemDefault = "Headphones";
    openDevice ("Windows Audio", "Speakers");
    const auto following = run();
    const auto* follow = find (following, "Windows plays through another output");
    ASSERT_NE (follow, nullptr);
    EXPECT_EQ (follow->actionLabel, "Follow Windows' output");
    follow->action();
    // The fix does two things: it stores the wish to follow the default output for later, and it
    // moves to that output at once.
    EXPECT_TRUE (zell::settings::getBool ("followDefaultOutput", false));
    EXPECT_EQ (devices().getCurrentDevice()->getName(), "Headphones");
    EXPECT_EQ (find (run(), "Windows plays through another output"), nullptr);
}

// A window that outlives a project switch offers fixes of an edit that is gone: they change nothing.
TEST_F (NoSoundFixture, AFixOfAnEditThatWasReplacedChangesNothing)
{
    guitar().setMute (true);
    guitar().setSolo (true);
    guitar().getClips()[0]->setMuted (true);
    current->getMasterVolumePlugin()->setVolumeDb (-45.0f);
    current->getTransport().setPosition (30.0);
    const auto findings = run();
    // Five findings come from the edit: master, solo, muted track, muted clip and playhead. The
    // null device and the missing keyboard make seven.
    ASSERT_EQ (findings.size(), 7u) << titles (findings).joinIntoString (" | ");
    const auto snapshot = toXml (current->state);

    // The same project opened again: the same item ids in a new edit.
    edits.clear();
    current = &createEdit (juce::ValueTree::fromXml (snapshot));
    // Past the end again, so a playhead fix that wrongly reached the new edit would show as a jump
    // to 0.
    current->getTransport().setPosition (30.0);
    // Compared with this and not with the snapshot, so that anything loading itself changes isn't
    // blamed on a fix.
    const auto reopened = toXml (current->state);

    // The information rows have no action and are skipped.
    for (const auto& finding : findings)
        if (finding.action != nullptr)
        {
            SCOPED_TRACE (finding.title);
            finding.action();
            EXPECT_EQ (toXml (current->state), reopened);
            EXPECT_EQ (current->getTransport().getPosition(), 30.0);
        }

    // No project at all: the project's checks are left out, the others still run.
    current = nullptr;
    EXPECT_EQ (titles (run()).joinIntoString (" | "), playing + " | " + noKeyboard);
}

TEST_F (NoSoundFixture, WithoutFakesLinuxAnswersNothingAndNoWindowsRowAppears)
{
    zell::platform::setSystemAudioSettings ({});
    zell::platform::setDefaultOutputNameSource ({});
    EXPECT_FALSE (zell::isSystemMonoMixOn().has_value());
    EXPECT_FALSE (zell::isSystemOutputMuted().has_value());
    EXPECT_FALSE (zell::getSystemOutputLevel().has_value());
    EXPECT_FALSE (zell::openSystemAudioPage (zell::SystemAudioSettings::Page::sound));

    for (auto* type : devices().deviceManager.getAvailableDeviceTypes())
    {
        SCOPED_TRACE (type->getTypeName());
        EXPECT_FALSE (type->getTypeName().contains ("ASIO") || type->getTypeName().startsWith ("Windows Audio") ||
                      type->getTypeName().contains ("DirectSound"));
    }

    // Gives the check a real problem to report, so the loop below looks at more than the
    // information rows.
    current->getMasterVolumePlugin()->setVolumeDb (-45.0f);

    for (const auto& finding : run())
        EXPECT_FALSE (finding.title.contains ("Windows") || finding.title.contains ("ASIO")) << finding.title;
}
