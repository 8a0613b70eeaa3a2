/*
 * Exercises a track header's input menu in layers. The first tests run tables through the plain
 * functions that build the menu, turn a result id into an action and shorten the button label,
 * with no edit involved. The fixture tests then apply a channel to a real track, where it lives as
 * a patch bay plugin, and finally go through the panel's answer callback, which ties ids, plugin,
 * clips and recorder together. Rebuilding the panel replaces its headers, so those tests fetch a
 * header anew after each rebuild.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TrackInputMenu.h"
#include "tracks/AudioRecorder.h"

namespace
{
using Pairs = std::vector<AudioRecorder::InputPair>;

/** The menu flattened to lines: "id text [x] (off)", submenus indented, separators "-". */
juce::StringArray describe (const zell::HeaderMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;

    for (const auto& entry : menu)
    {
        if (entry.kind == zell::HeaderMenuEntry::Kind::separator)
        {
            lines.add (indent + "-");
            continue;
        }

        // A submenu shows ">" in place of its id, so the expected lines don't depend on an id for
        // it.
        lines.add (indent + (entry.kind == zell::HeaderMenuEntry::Kind::submenu ? juce::String (">")
                                                                                 : juce::String (entry.id))
                   + " " + entry.text + (entry.ticked ? " [x]" : "") + (entry.enabled ? "" : " (off)"));

        // Recursion deepens the indent by two spaces per level, which is why the lines from
        // channelLines() begin with two.
        if (entry.kind == zell::HeaderMenuEntry::Kind::submenu)
            lines.addArray (describe (entry.entries, indent + "  "));
    }

    return lines;
}

// The channel submenu as describe() prints it. Ids are 200 plus the channel, so channel 3 is 203,
// and 0 stands for Omni at 200.
juce::StringArray channelLines (int tickedChannel)
{
    juce::StringArray lines{"  200 Omni (all channels)" + juce::String (tickedChannel == 0 ? " [x]" : ""), "  -"};

    for (int n = 1; n <= 16; ++n)
        lines.add ("  " + juce::String (200 + n) + " "
                   + (n == 10 ? juce::String ("Channel 10 (Drums - any key plays the kit)")
                              : "Channel " + juce::String (n))
                   + (tickedChannel == n ? " [x]" : ""));

    return lines;
}
} // namespace

// Both menus item for item: defaults, the disabled line without inputs, the inputs ticked by identifier, the
// channel submenu and the stereo pairs.
TEST (TrackInputMenu, MenusListTheirItemsAndTicks)
{
    struct Case
    {
        zell::InputMenuContext context;
        juce::StringArray lines;
    };

    const Pairs audioInputs{{"line12", "Line 1+2"}, {"mic", "Mic"}};

    auto midiNone = juce::StringArray{"1 All controllers [x]", "-", "90 (no MIDI inputs available) (off)", "-",
                                      "> MIDI channel"};
    midiNone.addArray (channelLines (0));

    auto midiThree = juce::StringArray{"1 All controllers", "-", "100 Controller A [x]", "101 Pads", "-",
                                       "> MIDI channel"};
    midiThree.addArray (channelLines (3));

    // A stored choice that is no longer enabled ticks nothing.
    auto midiTen = juce::StringArray{"1 All controllers", "-", "100 Controller A", "101 Pads", "-",
                                     "> MIDI channel"};
    midiTen.addArray (channelLines (10));

    // Each context gives, in order: MIDI or audio, the inputs as identifier and name, the chosen
    // identifier, the MIDI channel and the stereo pairs flag. An empty choice ticks the first
    // line, as in the first and fourth cases.
    const Case cases[] = {
        {{true, {}, {}, 0, false}, midiNone},
        {{true, {{"ctl-a", "Controller A"}, {"pads", "Pads"}}, "ctl-a", 3, false}, midiThree},
        {{true, {{"ctl-a", "Controller A"}, {"pads", "Pads"}}, "gone", 10, false}, midiTen},
        {{false, {}, {}, 0, false},
         {"1 Auto (next free input) [x]", "-", "90 (no audio inputs available) (off)", "-", "2 Stereo input pairs"}},
        {{false, audioInputs, "mic", 0, true},
         {"1 Auto (next free input)", "-", "100 Line 1+2", "101 Mic [x]", "-", "2 Stereo input pairs [x]"}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (zell::buildInputMenu (c.context)).joinIntoString ("\n"), c.lines.joinIntoString ("\n"));
}

// What each result does, read against the inputs copied when the menu opened.
TEST (TrackInputMenu, ResultsBecomeRecorderCallsOrChannels)
{
    using Kind = zell::InputMenuAction::Kind;
    const zell::InputMenuContext midi{true, {{"ctl-a", "Controller A"}}, {}, 0, false};
    const zell::InputMenuContext audio{false, {{"line12", "Line 1+2"}, {"mic", "Mic"}}, {}, 0, false};

    struct Case
    {
        const zell::InputMenuContext* context;
        int result;
        Kind kind;
        const char* identifier;
        int channel;
    };

    // Input ids are 100 plus the index in the context: with one MIDI input 100 gives "ctl-a" and
    // 101 is past the end. Channels end at 216, so 217 gives nothing. Ids of the other kind of
    // menu are refused too: 2 toggles stereo pairs only for audio, and 203 sets a channel only for
    // MIDI.
    const Case cases[] = {
        {&midi, 1, Kind::chooseInput, "", 0},         {&midi, 100, Kind::chooseInput, "ctl-a", 0},
        {&midi, 101, Kind::none, "", 0},              {&midi, 90, Kind::none, "", 0},
        {&midi, 0, Kind::none, "", 0},                {&midi, 200, Kind::setChannel, "", 0},
        {&midi, 203, Kind::setChannel, "", 3},        {&midi, 210, Kind::setChannel, "", 10},
        {&midi, 217, Kind::none, "", 0},              {&midi, 2, Kind::none, "", 0},
        {&audio, 1, Kind::chooseInput, "", 0},        {&audio, 101, Kind::chooseInput, "mic", 0},
        {&audio, 2, Kind::toggleStereoPairs, "", 0},  {&audio, 102, Kind::none, "", 0},
        {&audio, 203, Kind::none, "", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.context->midi ? "midi " : "audio ") + juce::String (c.result));
        const auto action = zell::inputMenuAction (*c.context, c.result);
        EXPECT_EQ (action.kind, c.kind);
        EXPECT_EQ (action.identifier, c.identifier);
        EXPECT_EQ (action.channel, c.channel);
    }
}

TEST (TrackInputMenu, LabelsSayBrieflyWhatWasChosen)
{
    const Pairs audio{{"line12", "Line 1+2"}, {"mic", "Mic"}, {"in34", "In 3&4"}};
    const Pairs midi{{"ctl-a", "Controller A"}, {"pad", "Pad"}};

    struct Case
    {
        bool isMidi;
        const char* chosen;
        const char* label;
    };

    for (const auto& c : {Case{false, "line12", "1+2"}, Case{false, "mic", "In"}, Case{false, "in34", "3&4"},
                          Case{false, "", "In"}, Case{false, "disabled", "In"}, Case{true, "ctl-a", "Contro"},
                          Case{true, "pad", "Pad"}, Case{true, "", "All"}, Case{true, "disabled", "All"}})
        EXPECT_EQ (zell::inputButtonLabel (c.isMidi, c.isMidi ? midi : audio, c.chosen), c.label) << c.chosen;
}

namespace
{
// A "Keys" track with an instrument and a MIDI clip, a plain "Vocal" track below it, and a panel
// showing both.
struct ChannelFilterFixture : public cliptest::ClipFixture
{
    ChannelFilterFixture()
    {
        track->setName ("Keys");
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}),
                                        0);
        clip = track->insertMIDIClip ({0.0, 2.0}).get();
        // A known starting channel, which the undo test expects to find again.
        clip->getSequence().setMidiChannel (1, nullptr);
        vocal = edit.insertNewAudioTrack ({nullptr, track.get()});
        vocal->setName ("Vocal");
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
    }

    // Detaches the panel while the edit, a member of the base fixture, still exists.
    ~ChannelFilterFixture() override { panel.setEdit (nullptr); }

    juce::StringArray pluginTypes() const
    {
        juce::StringArray types;

        for (auto* plugin : track->pluginList.getPlugins())
            types.add (plugin->getPluginType());

        return types;
    }

    // Null if the track has no row. The pointer is good only until the next rebuildComponents().
    TrackHeaderComponent* headerOf (const engine::AudioTrack& t)
    {
        const auto row = panel.headerIndexOfTrack (t);
        return row >= 0 ? panel.getTrackHeaders()[row] : nullptr;
    }

    // Declared before the panel, which is constructed with it, so that it is also destroyed after
    // the panel.
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    engine::MidiClip* clip = nullptr;
    engine::AudioTrack::Ptr vocal;
};
} // namespace

// Channel 3 puts one patch bay first that passes only 3 and moves the clips to 3; 5 reuses it; 10 maps every
// channel to 10; Omni removes it and the clips keep their channel.
TEST_F (ChannelFilterFixture, TheFilterIsOnePatchBayFirstInTheChain)
{
    zell::setMidiInputChannel (*track, 3);
    ASSERT_EQ (pluginTypes()[0], "midipatchbay");
    auto* bay = zell::findMidiPatchBay (*track);
    ASSERT_NE (bay, nullptr);
    // The mapping is indexed by incoming channel and holds the outgoing one; 0 means the channel
    // is blocked.
    EXPECT_EQ (bay->getMapping()[3], 3);
    EXPECT_EQ (bay->getMapping()[2], 0);
    EXPECT_EQ (clip->getSequence().getMidiChannel(), 3);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 3);

    zell::setMidiInputChannel (*track, 5);
    // The same pointer shows that the bay was remapped in place, not replaced.
    EXPECT_EQ (zell::findMidiPatchBay (*track), bay);
    EXPECT_EQ (pluginTypes().indexOf ("midipatchbay"), 0);
    EXPECT_EQ (pluginTypes().size(), 4); // the instrument, volume and level, one patch bay
    EXPECT_EQ (bay->getMapping()[3], 0);
    EXPECT_EQ (bay->getMapping()[5], 5);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 5);

    zell::setMidiInputChannel (*track, 10);
    for (int input = 1; input <= 16; ++input)
        EXPECT_EQ (bay->getMapping()[(size_t)input], 10) << input;

    zell::setMidiInputChannel (*track, 0);
    EXPECT_EQ (zell::findMidiPatchBay (*track), nullptr);
    // Removing the filter leaves the clip on 10, so the track's channel below still reads 10
    // although its input is Omni.
    EXPECT_EQ (clip->getSequence().getMidiChannel(), 10);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 0);
    EXPECT_EQ (zell::getTrackMidiChannel (*track), 10); // from the clips

    // A bay that maps nothing reads Omni; one that maps 2 to 7 reads 7.
    zell::setMidiInputChannel (*track, 4);
    // Fetched again because Omni removed the earlier bay; the old pointer must not be used here.
    bay = zell::findMidiPatchBay (*track);
    bay->blockAll();
    EXPECT_EQ (zell::getMidiInputChannel (*track), 0);
    clip->getSequence().setMidiChannel (4, nullptr);
    // The clip is on 4, yet the track reads 0: once a bay is present its own reading counts, and
    // the clips are not consulted.
    EXPECT_EQ (zell::getTrackMidiChannel (*track), 0);
    bay->connect (2, 7);
    // The channel read is the outgoing 7, not the incoming 2.
    EXPECT_EQ (zell::getMidiInputChannel (*track), 7);
    EXPECT_EQ (zell::getTrackMidiChannel (*track), 7);
}

// The panel's answer: the channel choice rebuilds the rows with the filter in place; "Stereo input pairs" clears
// every track's audio input; a menu whose header was rebuilt, or whose track has gone, does nothing.
TEST_F (ChannelFilterFixture, TheAnswerLooksTheHeaderAndTrackUpAgain)
{
    auto* keys = headerOf (*track);
    ASSERT_NE (keys, nullptr);
    EXPECT_TRUE (keys->inputButton.isEnabled());
    EXPECT_EQ (keys->inputButton.getButtonText(), "All");
    EXPECT_EQ (headerOf (*vocal)->inputButton.getButtonText(), "In");

    // The choice opens no transaction: the idle boundary closes it, and one undo takes filter and channel back.
    edit.getUndoManager().clearUndoHistory();
    panel.inputMenuAnswer (*keys) (203);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 3);
    // The boundary timer needs a running message loop; three idle periods give it time to close
    // the transaction before the undo.
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int)engine::UndoBoundaryTimer::idleMilliseconds * 3);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (zell::findMidiPatchBay (*track), nullptr);
    EXPECT_EQ (clip->getSequence().getMidiChannel(), 1);
    // Nothing is left to undo, so the filter and the clip's channel were one step.
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    ASSERT_TRUE (edit.getUndoManager().redo());
    EXPECT_EQ (zell::getMidiInputChannel (*track), 3);
    panel.rebuildComponents();

    // A menu whose header a rebuild deleted does nothing, nor does a dismissed one.
    keys = headerOf (*track);
    auto stale = panel.inputMenuAnswer (*keys);
    panel.rebuildComponents();
    // 205 would select channel 5, so a reading still at 3 proves that the answer was ignored.
    stale (205);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 3);
    panel.inputMenuAnswer (*headerOf (*track)) (0);
    EXPECT_EQ (zell::getMidiInputChannel (*track), 3);

    // The track deleted while its menu is open.
    auto orphan = panel.inputMenuAnswer (*headerOf (*track));
    // A second counted reference, so the track can still be inspected after its deletion from the
    // edit.
    auto keep = track;
    edit.deleteTrack (track.get());
    orphan (200);
    // 200 is Omni and would have removed the bay; finding it still there shows the deleted track
    // was left untouched.
    EXPECT_NE (zell::findMidiPatchBay (*keep), nullptr);

    // Stereo pairs clear the audio input of every track, not only the menu's.
    recorder.setAudioInputFor (*vocal, "line12");
    auto other = edit.insertNewAudioTrack ({nullptr, vocal.get()});
    recorder.setAudioInputFor (*other, "mic");
    panel.rebuildComponents();
    // Answered from Vocal's menu, while the second track's input is set too, so clearing just the
    // menu's own track would fail below.
    panel.inputMenuAnswer (*headerOf (*vocal)) (zell::inputStereoPairsId);
    EXPECT_TRUE (recorder.isStereoInputPairs());
    EXPECT_EQ (recorder.getAudioInputFor (*vocal), "");
    EXPECT_EQ (recorder.getAudioInputFor (*other), "");
    EXPECT_EQ (headerOf (*other)->inputButton.getButtonText(), "In");
}
