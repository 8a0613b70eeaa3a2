/*
 * Loads projects from files, text and raw bytes, and checks what is repaired, reported, kept or
 * refused. The text goes through EditFileOperations to become a ValueTree, createEdit() builds an
 * edit from it, and getLoadMessages() tells what was found on the way. Input that is not a project
 * gives an invalid tree and an error text, while a project with bad values still loads, with
 * messages. Several tests then save the edit and read it again, so that a repair has to hold in
 * the file and not just in memory.
 */
#include "EngineTestSupport.h"

#include "engine/model/MidiClip.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PlaceholderPlugin.h"

#include <set>

using namespace engine;

namespace
{
juce::String makeRandomState (int numBytes)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (1234);
    juce::MemoryBlock block ((size_t)numBytes);

    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char)random.nextInt (256);

    return block.toBase64Encoding();
}

// A project as another program version (or a user with a text editor) might have left it.
juce::String makeForeignProject (const juce::String& bigState)
{
    // Mixes properties and elements the engine does not know with two plugins that are not
    // available, two tracks that share the id 2001, and a clip with no id. The fixed children
    // TRANSPORT, MASTERVOLUME and PITCHSEQUENCE are left out. The load test's list of expected
    // repairs follows from this text, so a change here has to be matched there.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<EDIT appVersion="0.0.9" rmSketch="{&quot;song&quot;:{&quot;bars&quot;:8}}" zellSettings="a=1;b=2" zellZoomX="1.5" zellScrollY="12">
  <FUTURETHING version="7"><NESTED a="1"/></FUTURETHING>
  <TEMPOSEQUENCE zellTempoLocked="1">
    <TEMPO startBeat="0" bpm="128" zellTapped="1"/>
    <TIMESIG startBeat="0" numerator="3" denominator="4"/>
  </TEMPOSEQUENCE>
  <MARKERTRACK id="1001" name="Markers">
    <MARKERCLIP id="1002" name="Verse" start="0" length="0" markerID="1" zellRMMarker="verse"/>
  </MARKERTRACK>
  <TRACK id="2001" name="Bass" zellRiffmillBand="bass" zellTrackHeight="60" colour="ff3498db" zellChannelStrip="1">
    <PLUGIN type="volume" id="2002" volume="0.7" zellStripBypassed="0"/>
    <PLUGIN type="zellFancyComp" id="2003" knob="3" state=")" +
           bigState + R"("><PRESET name="x"/></PLUGIN>
    <MIDICLIP id="2004" name="Bass riff" start="0" length="4" zellAutoFadeIn="0">
      <SEQUENCE channel="2"><NOTE p="40" b="0" l="1" v="100" zellVel="x"/><CONTROL b="0" type="7" val="12800"/><LYRIC text="la"/></SEQUENCE>
    </MIDICLIP>
    <AUDIOCLIP id="2005" name="Loop" start="4" length="2" source="audio/loop.wav" gain="-3" zellTakeOf="x">
      <LOOPINFO bpm="120" rootNote="-1"/><TAKES><TAKE source="audio/loop.wav"/></TAKES>
    </AUDIOCLIP>
  </TRACK>
  <TRACK id="2001" name="Same id again">
    <AUDIOCLIP name="No id" start="0" length="1" source="/abs/x.wav"/>
  </TRACK>
  <FOLDERTRACK id="3001" name="Group" zellGroupBus="1">
    <TRACK id="3002" name="Inner"><PLUGIN type="level" id="3003"/></TRACK>
  </FOLDERTRACK>
  <CHORDTRACK id="4001" name="Chord">
    <CHORDCLIP id="4002" start="0" length="8"><PATTERNGENERATOR><PROGRESSION><PROGRESSIONITEM name="Am" length="4"/></PROGRESSION></PATTERNGENERATOR></CHORDCLIP>
  </CHORDTRACK>
  <MASTERPLUGINS>
    <PLUGIN type="vst" id="5001" name="Missing Verb" manufacturer="Nobody" format="VST3" fileOrIdentifier="/nowhere/verb.vst3" uid="1234abcd" isInstrument="0" state=")" +
           bigState + R"(" programNum="3"/>
  </MASTERPLUGINS>
  <AUXBUSNAMES bus0="Reverb"/>
  <INPUTDEVICES><INPUTDEVICEINSTANCE deviceID="in1"><INPUTDEVICEDESTINATION targetID="2001" recordEnabled="1" index="0"/></INPUTDEVICEINSTANCE></INPUTDEVICES>
</EDIT>
)";
}

juce::String getCompareScript()
{
    // Read from the source tree. A file that cannot be read gives an empty string here, not an
    // error.
    return juce::File (ZELLBOX_SOURCE_DIR).getChildFile ("tests/engine/data/compare_edit_xml.py").loadFileAsString();
}
} // namespace

using EngineEditLoad = test::EngineFixture;

TEST_F (EngineEditLoad, ForeignProjectSurvivesLoadAndSaveWithOnlyTheDocumentedRepairs)
{
    // Base64 spends four characters on three bytes, so 49152 bytes become at least 65536
    // characters, the 64 * 1024 asked for below.
    const auto bigState = makeRandomState (48 * 1024);
    ASSERT_GE (bigState.length(), 64 * 1024);

    auto folder = getTempFolder ("EditLoadForeign");
    auto original = folder.getChildFile ("hand-written.zellbox");
    auto saved = folder.getChildFile ("saved.zellbox");
    ASSERT_TRUE (original.replaceWithText (makeForeignProject (bigState)));

    juce::String error;
    auto state = EditFileOperations::loadEditState (original, error);
    ASSERT_TRUE (state.isValid()) << error;
    auto& edit = createEdit (state, [original] { return original; });

    const auto messages = edit.getLoadMessages().joinIntoString ("\n");
    EXPECT_TRUE (messages.contains ("id 2001 is used by another item")) << messages;
    EXPECT_TRUE (messages.contains ("FUTURETHING inside EDIT")) << messages;
    EXPECT_TRUE (messages.contains ("LYRIC inside SEQUENCE")) << messages;
    EXPECT_TRUE (messages.contains ("\"zellFancyComp\" is not available")) << messages;
    EXPECT_FALSE (messages.contains ("PRESET")) << "a plugin's own children are its business";

    // The unknown type and the absent VST both stand in without touching their state.
    auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (EditItemID::fromString ("2001")));
    ASSERT_NE (track, nullptr);
    // The list keeps the order of the file: volume is at 0 and the unknown type at 1.
    auto* fancy = dynamic_cast<PlaceholderPlugin*> (track->pluginList[1]);
    ASSERT_NE (fancy, nullptr);
    EXPECT_TRUE (fancy->isMissing());
    auto* verb = dynamic_cast<ExternalPlugin*> (edit.getMasterPluginList()[0]);
    ASSERT_NE (verb, nullptr);
    EXPECT_TRUE (verb->isMissing());
    EXPECT_EQ (verb->getPluginDescription().name, "Missing Verb");

    ASSERT_TRUE (EditFileOperations::saveEdit (edit, saved).wasOk());

    juce::String output;
    // The script compares the two files and prints the differences. The last argument is the id
    // that two tracks share.
    const auto result =
        test::runPython (getCompareScript(), {original.getFullPathName(), saved.getFullPathName(), "2001"}, output);
    ASSERT_EQ (result, 0) << output;

    juce::StringArray repairs;
    repairs.addLines (output.trim());
    // Two level plugins are added, for the two tracks with id 2001; the one named Inner brings its
    // own. The second of those tracks is renumbered, and the clip without an id gets one.
    // StringArray compares entry by entry, so the order and the repeated line both count.
    const juce::StringArray expected{"added MASTERVOLUME to EDIT",  "added PITCHSEQUENCE to EDIT",
                                     "added PLUGIN level to TRACK", "added PLUGIN level to TRACK",
                                     "added TRANSPORT to EDIT",     "id added to AUDIOCLIP",
                                     "renumbered TRACK 2001"};
    EXPECT_EQ (repairs, expected) << output;

    // Byte for byte: the same attribute text, and the same bytes behind it.
    auto reloaded = juce::parseXML (saved);
    ASSERT_NE (reloaded, nullptr);
    int numStates = 0;

    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& x)
    {
        if (x.hasAttribute ("state"))
        {
            ++numStates;
            // Compared with a bare ==, so a failure does not print two texts of 64 K.
            EXPECT_TRUE (x.getStringAttribute ("state") == bigState);
            juce::MemoryBlock a, b;
            EXPECT_TRUE (a.fromBase64Encoding (x.getStringAttribute ("state")));
            EXPECT_TRUE (b.fromBase64Encoding (bigState));
            EXPECT_TRUE (a == b);
        }

        for (auto* child : x.getChildIterator())
            visit (*child);
    };

    visit (*reloaded);
    // One state belongs to the unknown plugin and one to the missing VST. Without this count the
    // checks above would pass even if both had vanished.
    EXPECT_EQ (numStates, 2);
}

TEST_F (EngineEditLoad, SecondLoadOfASavedProjectNeedsNoRepair)
{
    auto folder = getTempFolder ("EditLoadTwice");
    auto file = folder.getChildFile ("twice.zellbox");

    {
        juce::String error;
        // A short state is enough here, since this test is about the repairs and not the size.
        auto& edit = createEdit (EditFileOperations::loadEditStateFromText (makeForeignProject ("abc"), error));
        ASSERT_TRUE (EditFileOperations::saveEdit (edit, file).wasOk());
    }

    juce::String error;
    auto& again = createEdit (EditFileOperations::loadEditState (file, error));
    const auto messages = again.getLoadMessages();

    // What was repaired before saving must not be reported again. Unknown elements and missing
    // plugins are still there, so messages about those may remain.
    for (const auto& m : messages)
        EXPECT_TRUE (m.startsWith ("Kept ") || m.contains ("is not available")) << m;
}

//======================================================================================================================
namespace
{
struct RefusedCase
{
    const char* name;
    juce::String text;
    const char* messagePart;
};

// For a depth of 2 this gives <EDIT><A><A></A></A></EDIT>: well-formed, so only the depth can be
// the reason to refuse it.
juce::String nested (int depth)
{
    juce::String s;

    for (int i = 0; i < depth; ++i)
        s << "<A>";

    for (int i = 0; i < depth; ++i)
        s << "</A>";

    return "<EDIT>" + s + "</EDIT>";
}
} // namespace

TEST_F (EngineEditLoad, RefusesFilesThatAreNotProjectsWithAClearMessage)
{
    // The last two texts are well-formed XML and are refused for what they contain. 5000 levels
    // are far over the 256 allowed. In the entity case b would expand to four times the eight
    // letters of a, 32 characters, but the document type alone is enough to stop it.
    const RefusedCase cases[] = {
        {"other root", "<PROJECT projectID=\"3\"/>", "This file is not a Zellbox project."},
        {"not XML", "this is not xml at all", "This file is not a Zellbox project"},
        {"truncated", "<EDIT appVersion=\"1\"><TRACK id=\"1\">", "This file is not a Zellbox project"},
        {"empty", "", "This file is not a Zellbox project"},
        {"deep nesting", nested (5000), "nested more than 256 deep"},
        {"entity definitions",
         "<!DOCTYPE EDIT [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><EDIT x=\"&b;\"/>",
         "defines its own document type"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto state = EditFileOperations::loadEditStateFromText (c.text, error);
        EXPECT_FALSE (state.isValid());
        EXPECT_TRUE (error.contains (c.messagePart)) << error;
    }

    juce::String error;
    // Goes past the file reader with a tree of the wrong type, to show that createEdit() checks
    // the root element itself.
    Edit::Options options{engine, juce::ValueTree ("PROJECT"), {}};
    EXPECT_EQ (Edit::createEdit (options, &error), nullptr);
    EXPECT_EQ (error, "This file is not a Zellbox project.");
}

namespace
{
struct BadValueCase
{
    const char* name;
    // Null for the two cases whose text is too long to write out; the loop builds those by name.
    const char* body;        // children of EDIT
    // Null where no message is looked for.
    const char* messagePart; // expected in the load messages
    std::function<void (Edit&)> check;
};
} // namespace

TEST_F (EngineEditLoad, BadValuesAreReportedAndReadAsSafeValues)
{
    // Each body is put inside an EDIT element and loaded. The case then looks for its message and
    // lets check read what the edit made of the values.
    const BadValueCase cases[] = {
        {"clip start not a number", R"(<TRACK id="1"><AUDIOCLIP id="2" start="nan" length="2"/></TRACK>)",
         "start \"nan\" is not a number",
         [] (Edit& e) { EXPECT_EQ (e.findClipForID (EditItemID::fromString ("2"))->getStart(), 0.0); }},
        {"negative length", R"(<TRACK id="1"><AUDIOCLIP id="2" start="1" length="-4"/></TRACK>)",
         "length \"-4\" is outside",
         [] (Edit& e)
         {
             auto* c = e.findClipForID (EditItemID::fromString ("2"));
             EXPECT_GE (c->getLength(), 0.0);
             EXPECT_GE (c->getEnd(), c->getStart());
         }},
        // Held: kept in the tree for the file, never made, so the song does not run to the limit.
        {"clip beyond 48 hours",
         R"(<TRACK id="1"><MIDICLIP id="2" start="1e300" length="1e300"/><MIDICLIP id="3" start="1" length="2"/></TRACK>)",
         "MIDICLIP (id 2): start \"1e300\" lies past the 48-hour limit; the clip is kept in the file but left out",
         [] (Edit& e)
         {
             EXPECT_EQ (e.findClipForID (EditItemID::fromString ("2")), nullptr);
             // Only clip 3 counts, ending at 1 + 2 = 3 s. At 120 BPM that is beat 6, which at the
             // 60 BPM set below falls at 6 s.
             EXPECT_EQ (e.getLength(), 3.0);

             // A tempo change moves the clips it can reach; the held one keeps the text it was read with.
             e.tempoSequence.getTempo (0)->set (0.0, 60.0, 0.0f, true);
             EXPECT_EQ (e.getLength(), 6.0);
             EXPECT_TRUE (EditFileOperations::createEditText (e).contains ("start=\"1e300\" length=\"1e300\""));
         }},
        {"clip ending past 48 hours", R"(<TRACK id="1"><AUDIOCLIP id="2" start="172000" length="1000"/></TRACK>)",
         "start \"172000\" and length \"1000\" end past the 48-hour limit",
         [] (Edit& e)
         {
             // The start alone would be allowed, but 172000 + 1000 = 173000 is past 172800, so the
             // clip is not made. In the next case 172000 + 800 lands exactly on the limit and is
             // accepted.
             EXPECT_EQ (e.getAudioTracks()[0]->getNumClips(), 0);
             EXPECT_EQ (e.getLength(), 0.0);
         }},
        {"clip ending at 48 hours", R"(<TRACK id="1"><MIDICLIP id="2" start="172000" length="800"/></TRACK>)", nullptr,
         [] (Edit& e) { EXPECT_EQ (e.getLength(), 172800.0); }},
        {"absurd tempo",
         R"(<TEMPOSEQUENCE><TEMPO startBeat="0" bpm="100000"/><TIMESIG startBeat="0" numerator="1000000000" denominator="7"/></TEMPOSEQUENCE>)",
         "bpm \"100000\" is outside",
         [] (Edit& e)
         {
             // The tempo is held at its upper limit of 300, and the numerator comes down to 32 or
             // less.
             EXPECT_EQ (e.tempoSequence.getTempo (0)->getBpm(), 300.0);
             EXPECT_LE (e.tempoSequence.getTimeSig (0)->getNumerator(), 32);
         }},
        {"absurd note and channel",
         R"(<TRACK id="1"><MIDICLIP id="2" start="0" length="4" currentTake="1000000000000"><SEQUENCE channel="99"><NOTE p="500" b="0" l="-1" v="999"/></SEQUENCE></MIDICLIP></TRACK>)",
         "p \"500\" is outside",
         [] (Edit& e)
         {
             auto* clip = dynamic_cast<MidiClip*> (e.findClipForID (EditItemID::fromString ("2")));
             ASSERT_NE (clip, nullptr);
             // A take number far out of range reads as the first take, and channel 99 reads as 0,
             // whereas pitch and velocity go to the nearest limit, 127.
             EXPECT_EQ (clip->getCurrentTake(), 0);
             auto& sequence = clip->getSequence();
             EXPECT_EQ (sequence.getMidiChannel(), 0);
             ASSERT_EQ (sequence.getNotes().size(), 1);
             EXPECT_EQ (sequence.getNotes()[0]->getNoteNumber(), 127);
             EXPECT_EQ (sequence.getNotes()[0]->getVelocity(), 127);
             EXPECT_GT (sequence.getNotes()[0]->getLengthBeats(), 0.0);
         }},
        {"clashing and broken ids",
         R"(<TRACK id="7"/><TRACK id="7"/><TRACK id="abc"/><TRACK id="-3"/><TRACK id="99999999999999999999"/>)",
         "renumbered to",
         [] (Edit& e)
         {
             // All five tracks have to survive with valid ids that differ, including those whose
             // text was no id at all or had too many digits.
             std::set<juce::uint64> ids;

             for (auto* t : e.getAllTracks())
             {
                 EXPECT_TRUE (t->itemID.isValid());
                 EXPECT_TRUE (ids.insert (t->itemID.getRawID()).second);
             }

             EXPECT_EQ (e.getAudioTracks().size(), 5);
             // getChildWithName() gives the first TRACK, so this says that the first holder of id
             // 7 keeps it and the second is renumbered.
             EXPECT_EQ (e.findTrackForID (EditItemID::fromString ("7"))->state, e.state.getChildWithName (IDs::TRACK));
         }},
        {"too many clips", nullptr, "more than the limit of 1500",
         [] (Edit& e) { EXPECT_FALSE (e.getAudioTracks()[0]->canAddClip()); }},
        {"folders nested too deep", nullptr, "nested more than 32 folders deep",
         [] (Edit& e)
         {
             // The text nests 40 folders around one track, 41 in all. The outermost folder and the
             // 32 below it become track objects, which makes 33, while the count of content tracks
             // still takes in the rest.
             EXPECT_EQ (e.getAllTracks().size(), 33);
             EXPECT_EQ (e.getNumContentTracks(), 41);
         }},
        {"output cycle", R"(<TRACK id="1" outputTrack="2" mute="1"/><TRACK id="2" outputTrack="1"/>)", nullptr,
         [] (Edit& e)
         {
             auto tracks = e.getAudioTracks();
             // Track 2 is not muted itself but plays into track 1, which is. The outputs form a
             // ring from 1 to 2 and back, so these calls have to notice where they have been in
             // order to return at all.
             EXPECT_TRUE (tracks[1]->isMuted (true));
             EXPECT_FALSE (tracks[1]->isSolo (true));
             EXPECT_TRUE (tracks[0]->getOutput().feedsInto (*tracks[1]));
         }},
        {"tiny loop over a long clip",
         R"(<TRACK id="1"><MIDICLIP id="2" start="0" length="100000" loopStartBeats="0" loopLengthBeats="1e-12"><SEQUENCE><NOTE p="60" b="0" l="1e-12" v="1"/></SEQUENCE></MIDICLIP></TRACK>)",
         nullptr,
         [] (Edit& e)
         {
             auto* clip = dynamic_cast<MidiClip*> (e.findClipForID (EditItemID::fromString ("2")));
             ASSERT_NE (clip, nullptr);
             // 100000 s at 120 BPM are 200000 beats, and a loop of 1e-12 beats would repeat about
             // 2e17 times in them. The number of notes made has to be bounded whatever the loop
             // length says.
             EXPECT_LE (clip->createSequenceLooped()->getNotes().size(), 200000);
         }},
        {"unknown elements everywhere",
         R"(<TRACK id="1"><WHAT/><AUDIOCLIP id="2" start="0" length="1"><HUH x="1"/></AUDIOCLIP></TRACK><NEWSTUFF/>)",
         "Kept 1 unknown WHAT inside TRACK unchanged.",
         [] (Edit& e) { EXPECT_TRUE (e.state.getChildWithName (IDs::TRACK).getChildWithName ("WHAT").isValid()); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String body = c.body != nullptr ? c.body : "";

        if (juce::String (c.name) == "too many clips")
        {
            body = "<TRACK id=\"1\">";

            // 1501 clips, one over the limit, so the track comes out full.
            for (int i = 0; i < 1501; ++i)
                body << "<MIDICLIP start=\"" << i << "\" length=\"1\"/>";

            body << "</TRACK>";
        }
        else if (juce::String (c.name) == "folders nested too deep")
        {
            for (int i = 0; i < 40; ++i)
                body << "<FOLDERTRACK>";

            body << "<TRACK/>";

            for (int i = 0; i < 40; ++i)
                body << "</FOLDERTRACK>";
        }

        juce::String error;
        auto state = EditFileOperations::loadEditStateFromText ("<EDIT appVersion=\"1\">" + body + "</EDIT>", error);
        // However bad its values, the text is still a project: it has to load, unlike the refused
        // cases.
        ASSERT_TRUE (state.isValid()) << error;
        auto& edit = createEdit (state);
        const auto messages = edit.getLoadMessages().joinIntoString ("\n");

        if (c.messagePart != nullptr)
            EXPECT_TRUE (messages.contains (c.messagePart)) << messages;

        // An ASSERT inside check returns from that lambda only, so the save and reload below still
        // run after it fails.
        c.check (edit);

        // Whatever was loaded saves and loads again.
        juce::String again;
        EXPECT_TRUE (
            EditFileOperations::loadEditStateFromText (EditFileOperations::createEditText (edit), again).isValid())
            << again;
    }
}

TEST_F (EngineEditLoad, LoadingAddsTheFixedChildrenWithoutUndoAndWritesNothingElse)
{
    auto& edit = createEdit();

    for (const auto& type :
         {IDs::TRANSPORT, IDs::MASTERVOLUME, IDs::MASTERPLUGINS, IDs::TEMPOSEQUENCE, IDs::PITCHSEQUENCE})
        EXPECT_TRUE (edit.state.getChildWithName (type).isValid()) << type.toString();

    EXPECT_NE (edit.getMasterVolumePlugin(), nullptr);
    // The children were added while loading. An undo step for them would let the user take away
    // parts the edit needs.
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_FALSE (edit.hasChangedSinceSaved());
    EXPECT_TRUE (edit.getLoadMessages().isEmpty()) << edit.getLoadMessages().joinIntoString ("\n");

    // Flushing an untouched edit adds no bookkeeping either.
    const auto before = toXml (edit.state);
    edit.flushState();
    EXPECT_EQ (toXml (edit.state), before);
}

TEST_F (EngineEditLoad, BytesThatAreNotUtf8AreReplacedNotReadPastTheirEnd)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Number of bytes replaced, not of characters.
        int replaced;
    };

    // Every byte of a bad sequence counts on its own: the three-byte surrogate gives 3, the
    // overlong pair 2. Two texts pass their length to std::string, 9 and 15 bytes. For the one
    // with a NUL inside this is needed, as the string would otherwise end there.
    const Case cases[] = {
        {"plain", "<EDIT a=\"x\"/>", 0},
        {"valid accents", "<EDIT a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"/>", 0},
        {"lone lead bytes", "<EDIT a=\"\xe3\xe3\xe3\"/>", 3},
        {"truncated at the end", std::string ("<EDIT/>\n\xe3", 9), 1},
        {"overlong", "<EDIT a=\"\xc0\xaf\"/>", 2},
        {"surrogate", "<EDIT a=\"\xed\xa0\x80\"/>", 3},
        {"beyond U+10FFFF", "<EDIT a=\"\xf4\x90\x80\x80\"/>", 4},
        {"latin-1", "<EDIT a=\"caf\xe9\"/>", 1},
        {"NUL inside", std::string ("<EDIT a=\"x\0y\"/>", 15), 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts at a value no case expects, so a call that left it alone could not pass for 0.
        int replaced = -1;
        const auto text = EditFileOperations::decodeUtf8 (c.bytes.data(), c.bytes.size(), replaced);
        EXPECT_EQ (replaced, c.replaced);
        // The decoded text has to be valid UTF-8 itself, as the parser reads it next.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int)text.getNumBytesAsUTF8()));

        juce::String error;
        juce::StringArray messages;
        const auto state = EditFileOperations::loadEditStateFromData (c.bytes.data(), c.bytes.size(), error, &messages);
        ASSERT_TRUE (state.isValid()) << error;
        // However many bytes were replaced, there is one message for the whole text, and none when
        // nothing was.
        EXPECT_EQ (messages.size(), c.replaced > 0 ? 1 : 0);
    }

    // A long run of lead bytes before the end of an element: the input that once made the parser overrun.
    const auto hostile = "<EDIT>" + std::string (300, '\xe3') + "EDIT>\n";
    juce::String error;
    // Replacing the bytes does not make this a project, since the EDIT element is never closed;
    // the load has to end with a refusal.
    EXPECT_FALSE (EditFileOperations::loadEditStateFromData (hostile.data(), hostile.size(), error).isValid());
}

TEST_F (EngineEditLoad, TextThatWouldHangTheParserIsMadeSafeFirst)
{
    struct Case
    {
        const char* text;
        // Null for broken text, where the result is not looked at.
        const char* expected; // the EDIT element as the edit keeps it
    };

    // The first one made the framework's parser loop for ever.
    const Case cases[] = {
        {"<EDIT><?pi?>x</EDIT>", "<EDIT/>"},
        {"<?xml version=\"1.0\"?><EDIT a=\"1\"/>", "<EDIT a=\"1\"/>"},
        {"<EDIT a=\"&lt;?not a pi?&gt;\" b='<!-- kept -->'/>",
         "<EDIT a=\"&lt;?not a pi?&gt;\" b=\"&lt;!-- kept --&gt;\"/>"},
        {"<EDIT><!-- <TRACK/> --><TRACK id=\"1\"/></EDIT>", "<EDIT><TRACK id=\"1\"/></EDIT>"},
        {"<EDIT><![CDATA[<?x?>]]><B/></EDIT>", "<EDIT><B/></EDIT>"},
        {"<EDIT><A b c=\"<!--x-->y\"/><?z?>q</EDIT>", nullptr},
        {"<EDIT><TEMPO\xb5<?xml a=\"0\"/><T b v=\"1\" ?>p<m a", nullptr},
        {"<EDIT><?unterminated", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        const std::string bytes (c.text);
        const auto state = EditFileOperations::loadEditStateFromData (bytes.data(), bytes.size(), error);

        // The call above has already returned, which is all these cases ask for.
        if (c.expected == nullptr)
            continue; // broken: it only has to come back

        ASSERT_TRUE (state.isValid()) << error;
        auto xml = state.createXml();
        // Processing instructions, comments, CDATA and loose text are gone, while the same
        // characters inside a quoted value are kept and come back escaped. Writing on a single
        // line without a header leaves just the element to compare.
        EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.expected);
    }
}
