/*
 * Checks the decisions a band send makes before anything is placed, as plain values: no window
 * opens, and a question is compared by its texts, its buttons with their answer numbers, and its
 * escape answer. The earlier-band and conflict tests put tracks, clips and a playhead into a fresh
 * edit and pass that to the functions. The key test needs no tracks and feeds hand-made key checks
 * to the choice. The answer numbers matter as much as the wording, since the send acts on them.
 */
#include "../engine/EngineTestSupport.h"
#include "BandSendTestSupport.h"

#include "engine/playback/TransportControl.h"
#include "project/BandSendChoices.h"

// What a band send asks before it lands: the texts of its questions, the parts that would play on top of an earlier
// band, and which key question (if any) a key check leads to.
namespace
{
using namespace bandsendtest;

// Joins each button's text with its answer in button order, so one string comparison covers
// wording, numbers and order, as in "Add to it=2 New tracks=3".
juce::String buttonsOf (const zell::ButtonQuestion& question)
{
    juce::StringArray texts;

    for (const auto& [text, answer] : question.buttons)
        texts.add (text + "=" + juce::String (answer));

    return texts.joinIntoString (" ");
}

struct BandSendChoicesTest : public engine::test::EngineFixture
{
    // The edit member below is bound by its initialiser before this body runs, so the tempo can be
    // set here. The bar numbers expected by the conflict test rest on it.
    BandSendChoicesTest() { edit.tempoSequence.getTempo (0)->setBpm (120.0); } // a bar lasts 2 s

    engine::Edit& edit = createEdit();
};
} // namespace

TEST_F (BandSendChoicesTest, TheEarlierBandQuestionListsEightNamesAndTheWarningItsEntries)
{
    juce::Array<engine::AudioTrack*> band;

    // Ten tracks exceed the eight names the question lists, so the message has to end its list
    // with dots.
    for (int i = 1; i <= 10; ++i)
        band.add (&addTrack (edit, "Band " + juce::String (i), "lane " + juce::String (i)));

    const auto question = zell::howToSendBandQuestion (band);
    EXPECT_EQ (question.title, "Send to Zellbox");
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
    // The start and the end of the message are compared, not the explanations between them.
    EXPECT_TRUE (question.message.startsWith ("This song already has a Riffmill band from an earlier Send:\nBand 1, "
                                              "Band 2, Band 3, Band 4, Band 5, Band 6, Band 7, Band 8, ...\n\nReplace "
                                              "it - the earlier tracks of the lanes in this Send are removed"))
        << question.message;
    EXPECT_TRUE (question.message.endsWith ("alongside the first.\n\nOne Ctrl+Z undoes the Send.")) << question.message;
    EXPECT_EQ (buttonsOf (question), "Replace it=1 Add to it=2 New tracks=3 Cancel=0");
    EXPECT_EQ (question.escapeAnswer, 0);

    const auto warning = zell::addOnTopQuestion ({"Bass, bars 7-8", "Drums, bar 9"});
    EXPECT_EQ (warning.title, "Add on top of what's there?");
    EXPECT_EQ (warning.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (warning.message,
               "These tracks already have music where this part would go:\n\nBass, bars 7-8\nDrums, bar 9\n\nAdd to it "
               "puts the new part on top - the old and the new both play at once (the same part twice sounds louder, "
               "and the old notes still play under the new ones).\n\nTo swap the old part for this one, choose "
               "Replace it.");
    EXPECT_EQ (buttonsOf (warning), "Replace it=1 Add on top=2 Cancel=0");
    EXPECT_EQ (warning.escapeAnswer, 0);

    // Replace, add, new tracks (mode 0), cancel.
    EXPECT_EQ (zell::sendModeForAnswer (1), 1);
    EXPECT_EQ (zell::sendModeForAnswer (2), 2);
    EXPECT_EQ (zell::sendModeForAnswer (3), 0);
    // Cancel gives no value instead of 0, because 0 is itself a mode (new tracks). A caller has to
    // test for a value before using the mode.
    EXPECT_FALSE (zell::sendModeForAnswer (0).has_value());
}

// The earlier Bass clip covers bars 5 to 8 (8 s to 16 s); the new part comes in at the playhead.
TEST_F (BandSendChoicesTest, AnAddedPartOverEarlierMusicNamesTheTrackAndTheBarsTheyShare)
{
    auto& bass = addTrack (edit, "Bass (Fingered)", "lane 1");
    addMidiClip (bass, 8.0, 16.0, {40});
    auto& drums = addTrack (edit, "Drums", "lane 5");
    addMidiClip (drums, 0.0, 4.0, {36});
    auto& lead = addTrack (edit, "Lead", "Lead");
    // This clip lasts just 0.05 s, so even a part that covers it whole stays within the overlap
    // that is ignored.
    addMidiClip (lead, 14.0, 14.05, {72});
    const juce::Array<engine::AudioTrack*> band{&bass, &drums, &lead};

    struct Case
    {
        const char* what;
        double playhead;
        // Parts are given in beats from the playhead. At 120 BPM a beat is 0.5 s, so a part's
        // start in seconds is the playhead plus half its first beat.
        std::vector<Part> parts;
        juce::StringArray expected;
    };

    // In the first case beats 0 to 16 from 12 s reach 20 s and share 12 to 16 s with the Bass
    // clip, which is bars 7 and 8. In the second the part runs from 12 to 14 s; bar 8 begins at 14
    // s but is not touched. Beat 31.9 falls at 15.95 s and leaves 0.05 s of overlap, beat 31.88 at
    // 15.94 s leaves 0.06 s. The Bass part pairs with its track although the sounds in brackets
    // differ.
    const Case cases[] = {
        {"bars 7 to 10 over bars 5 to 8", 12.0, {{"Bass (Acoustic Bass)", 0.0, 16.0}}, {"Bass (Fingered), bars 7-8"}},
        {"a part ending on a bar line stops at that bar",
         8.0,
         {{"Bass (Acoustic Bass)", 8.0, 12.0}},
         {"Bass (Fingered), bar 7"}},
        {"one beat over the clip's end", 15.5, {{"Bass (Acoustic Bass)", 0.0, 4.0}}, {"Bass (Fingered), bar 8"}},
        {"0.05 s over is none", 0.0, {{"Bass (Acoustic Bass)", 31.9, 40.0}}, {}},
        {"0.06 s over counts", 0.0, {{"Bass (Acoustic Bass)", 31.88, 40.0}}, {"Bass (Fingered), bar 8"}},
        {"0.05 s of a short clip is none", 0.0, {{"Lead", 24.0, 32.0}}, {}},
        {"a part without a name or a partner counts nothing", 8.0, {{"", 0.0, 8.0}, {"Pad (Warm)", 0.0, 8.0}}, {}},
        {"in the bed's track order",
         0.0,
         {{"Drums", 0.0, 16.0}, {"Bass (Acoustic Bass)", 0.0, 40.0}},
         {"Drums, bars 1-2", "Bass (Fingered), bars 5-8"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The playhead has to be set before the call, as the function takes the landing place from
        // the transport and not from an argument.
        edit.getTransport().setPosition (c.playhead);
        EXPECT_EQ (zell::findAddOnTopConflicts (edit, band, bedOf (c.parts)).joinIntoString ("|"),
                   c.expected.joinIntoString ("|"));
    }

    // Four bytes of a header cannot be read as a MIDI file; the result is an empty list, so no
    // warning would be asked.
    riffmill::Bed notMidi;
    notMidi.midiData.append ("MThd", 4);
    EXPECT_TRUE (zell::findAddOnTopConflicts (edit, band, notMidi).isEmpty());
}

TEST_F (BandSendChoicesTest, TheKeyCheckLeadsToTheQuestionTheSendCallsFor)
{
    // Key names follow from sameMode alone and not from the shift, so the case with shift -1 still
    // reads C to D. The names are there to be found in the messages. Part names are filled in only
    // when there are notes, which keeps the two fields in agreement.
    const auto differing = [] (int shift, bool sameMode, int notes, juce::StringArray parts = {"Piano"})
    {
        zell::SketchKeyCheck check;
        check.differs = true;
        check.shift = shift;
        check.sameMode = sameMode;
        check.songKeyName = "C";
        check.sketchKeyName = sameMode ? "D" : "Dm";
        check.otherNoteCount = notes;
        check.otherPartNames = notes > 0 ? parts : juce::StringArray();
        return check;
    };

    // An empty buttons text marks a case without a question, and only then is keyChoice compared.
    // The numbers match the button answers: 0 leaves the key, 1 changes the key track, 2 moves the
    // other MIDI parts as well.
    struct Case
    {
        const char* what;
        zell::SketchKeyCheck check;
        bool wholeSong, oneSection;
        int keyChoice;       // placed at once, when there is no question
        const char* buttons; // of the question, empty for none
        int escape;
        const char* message; // the question's whole message
    };

    // Escape gives 1 for a whole song, since its key track changes either way and only the parts
    // are in doubt; elsewhere it gives 0 and leaves the key alone. One section takes precedence
    // over a whole song when both are set. Of seven part names six are listed, then dots.
    const Case cases[] = {
        {"the same key asks nothing", {}, true, false, 0, "", 0, ""},
        {"a whole song without other parts follows at once", differing (2, true, 0), true, false, 1, "", 0, ""},
        {"a whole song with other parts asks whether they move", differing (2, true, 3), true, false, 0,
         "Move them=2 Leave them=1", 1,
         "Riffmill's song is in D; the key track said C, so it changes to D.\n\nMove your other MIDI parts into D "
         "too? They go up 2 semitones:\nPiano\n\nDrum parts and audio are left alone. One Ctrl+Z undoes the Send "
         "and this."},
        {"one section asks about the key track", differing (2, true, 0), true, true, 0, "Key track only=1 Leave it=0",
         0, "Riffmill's song is in D; the key track says C.\n\nThis is one section - change the key track to D?"},
        {"new tracks beside an earlier band offer the parts",
         differing (-1, true, 5, {"A", "B", "C", "D", "E", "F", "G"}), false, false, 0,
         "Key and MIDI=2 Key track only=1 Leave it=0", 0,
         "Riffmill's song is in D; the key track says C.\n\nThe earlier band stays as it is - change the key track to "
         "D?\n\nYour other MIDI parts can move with it (down 1 semitone):\nA\nB\nC\nD\nE\nF\n...\n\nDrum parts and "
         "audio are left alone."},
        {"keys of other modes never move parts", differing (2, false, 3), false, false, 0,
         "Key track only=1 Leave it=0", 0,
         "Riffmill's song is in Dm; the key track says C.\n\nThe earlier band stays as it is - change the key track to "
         "Dm?"},
        {"nor ask a whole song about them", differing (2, false, 3), true, false, 1, "", 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto choice = zell::songKeyChoice (c.check, c.wholeSong, c.oneSection);
        // A mismatch ends the whole test here, so the question is not read below when there is
        // none.
        ASSERT_EQ (choice.question.has_value(), juce::String (c.buttons).isNotEmpty());

        if (!choice.question)
        {
            EXPECT_EQ (choice.keyChoice, c.keyChoice);
            continue;
        }

        EXPECT_EQ (choice.question->title, "Song key");
        EXPECT_EQ (choice.question->icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (buttonsOf (*choice.question), c.buttons);
        EXPECT_EQ (choice.question->escapeAnswer, c.escape);
        EXPECT_EQ (choice.question->message, c.message);
    }

    // The sign picks the direction and the size the plural, so -5 reads "down 5 semitones" without
    // a minus.
    EXPECT_EQ (zell::keyShiftText (6), "up 6 semitones");
    EXPECT_EQ (zell::keyShiftText (-5), "down 5 semitones");
    EXPECT_EQ (zell::keyShiftText (1), "up 1 semitone");
}
