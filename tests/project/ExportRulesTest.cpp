/*
 * Checks the rules behind the export menus by calling plain functions and comparing what they
 * return, with no window opened and no audio rendered. Most tests walk a table of cases, each
 * under a SCOPED_TRACE that names the failing row. The menu tests build a juce::PopupMenu and read
 * it back by item id through two small helpers. The fixture's edit supplies the loop range, the
 * bar lengths and the clips, and the tests change it as they go, so the order of steps within a
 * test matters.
 */
#include "engine/EngineTestSupport.h"
#include "engine/playback/TransportControl.h"
#include "project/ExportRules.h"

#include <gtest/gtest.h>

namespace
{
using engine::TimeRange;
using Kind = zell::ExportMixMenuAction::Kind;

/** One item of a menu, found by id in it or its sub-menus. */
struct FoundItem
{
    bool found = false, enabled = false, ticked = false;
    juce::String text;
};

// An id that is nowhere in the menu gives the default FoundItem, which reads as disabled, unticked
// and without text. A check for false alone therefore can't tell a greyed item from an absent one;
// comparing the text does.
FoundItem findItem (const juce::PopupMenu& menu, int id)
{
    // The true makes the iterator go into sub-menus, where the rate and bit depth items are.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        // An item that opens a sub-menu is passed over, so a title can't be taken for a choice
        // with the same id.
        if (item.itemID == id && item.subMenu == nullptr)
            return {true, item.isEnabled, item.isTicked, item.text};
    }

    return {};
}

/** The titles of the menu's sub-menus, in order. */
juce::StringArray subMenuTitles (const juce::PopupMenu& menu)
{
    juce::StringArray titles;

    // Not recursive, unlike findItem: only the top level's titles are wanted.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            titles.add (it.getItem().text);

    return titles;
}

/** A 120 bpm 4/4 edit, so a bar is 2 s. */
struct ExportRulesTest : public engine::test::EngineFixture
{
    // GoogleTest builds a new fixture for each TEST_F, so loop ranges and clips set in one test
    // don't reach the next.
    engine::Edit& edit = createEdit();
};
} // namespace

TEST_F (ExportRulesTest, RangesShorterThanTheLimitAreNeverOffered)
{
    struct Case
    {
        const char* name;
        int choice;
        TimeRange loop;
        std::optional<TimeRange> selection;
        // nullopt stands both for the whole song and for a chosen range that can't be used.
        std::optional<TimeRange> expected;
    };

    // Choice 0 ignores the loop and the selection even when both are usable, 1 reads the loop and
    // 2 the selection. The last row has a good loop but no selection, and shows that choice 2
    // doesn't fall back on the loop.
    const Case cases[] = {
        {"whole song", 0, {1.0, 3.0}, TimeRange{1.0, 3.0}, std::nullopt},
        {"loop 1 to 3 s", 1, {1.0, 3.0}, std::nullopt, TimeRange{1.0, 3.0}},
        {"loop given backwards", 1, {3.0, 1.0}, std::nullopt, TimeRange{1.0, 3.0}},
        {"loop of 0.05 s", 1, {1.0, 1.05}, std::nullopt, std::nullopt},
        {"selection backwards", 2, {}, TimeRange{6.0, 2.0}, TimeRange{2.0, 6.0}},
        {"selection of 0.05 s", 2, {}, TimeRange{2.0, 2.05}, std::nullopt},
        {"no selection", 2, {1.0, 3.0}, std::nullopt, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The loop lives in the shared transport, so each row sets it, even to an empty one, or
        // the row before would leak in.
        edit.getTransport().setLoopRange (c.loop);
        EXPECT_EQ (zell::renderRangeFor (c.choice, &edit, c.selection), c.expected);
    }

    // Without an edit there is no loop to read, and the selection passed in isn't used in its
    // place.
    EXPECT_EQ (zell::renderRangeFor (1, nullptr, TimeRange{1.0, 3.0}), std::nullopt);
}

TEST_F (ExportRulesTest, BarRangesAndTheRangeItems)
{
    // CharPointer_UTF8 is needed because juce::String takes a plain char literal as ASCII.
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 "));
    EXPECT_EQ (zell::describeBarRange (&edit, {2.0, 3.0}), "bar 2");
    EXPECT_EQ (zell::describeBarRange (&edit, {2.0, 4.0}), "bar 2"); // ends on the bar line
    // At 2 s a bar, 2.0 is where bar 2 starts and 6.0 is where bar 3 ends, so bar 4 isn't counted.
    EXPECT_EQ (zell::describeBarRange (&edit, {2.0, 6.0}), "bars 2" + dash + "3");
    EXPECT_EQ (zell::describeBarRange (nullptr, {2.0, 6.0}), "");

    // A stored choice whose range is gone ticks the whole song; the missing ranges show their hints.
    edit.getTransport().setLoopRange ({1.0, 1.05});
    juce::PopupMenu menu;
    // The ids run from the given first id in the order of the choices: 40 is the whole song, 41
    // the loop and 42 the selection. With 1003 below they are 1003 to 1005.
    zell::addRenderRangeItems (menu, 40, 2, &edit, TimeRange{2.0, 2.05});
    EXPECT_TRUE (findItem (menu, 40).ticked);
    EXPECT_FALSE (findItem (menu, 41).enabled);
    EXPECT_EQ (findItem (menu, 41).text, "Just the loop region  (drag one in the ruler first)");
    EXPECT_FALSE (findItem (menu, 42).enabled);
    EXPECT_EQ (findItem (menu, 42).text, "Just the selected region  (Alt-drag in the ruler first)");

    edit.getTransport().setLoopRange ({2.0, 6.0});
    juce::PopupMenu offered;
    zell::addRenderRangeItems (offered, 1003, 1, &edit, TimeRange{2.0, 3.0});
    EXPECT_FALSE (findItem (offered, 1003).ticked);
    EXPECT_TRUE (findItem (offered, 1004).ticked);
    EXPECT_EQ (findItem (offered, 1004).text, "Just the loop region  (bars 2" + dash + "3)");
    EXPECT_EQ (findItem (offered, 1005).text, "Just the selected region  (bar 2)");
    EXPECT_TRUE (findItem (offered, 1005).enabled);

    juce::PopupMenu withoutEdit;
    // The stored choice is the loop, but with no edit the tick goes back to the whole song, which
    // stays enabled.
    zell::addRenderRangeItems (withoutEdit, 40, 1, nullptr, std::nullopt);
    EXPECT_TRUE (findItem (withoutEdit, 40).ticked && findItem (withoutEdit, 40).enabled);
    EXPECT_FALSE (findItem (withoutEdit, 41).enabled || findItem (withoutEdit, 42).enabled);
}

TEST_F (ExportRulesTest, MixMenuTitlesTicksAndAnswers)
{
    struct TitleCase
    {
        int rate, bits;
        juce::String rateTitle, bitsTitle;
        int tickedRateId; // 0: none
    };

    // 22050 has no item of its own, so it appears in the title while none of the rate items is
    // ticked.
    const TitleCase titles[] = {
        {44100, 24, "Sample rate  (44 kHz)", "Bit depth  (24-bit, WAV/FLAC)", 20},
        {88200, 16, "Sample rate  (88.2 kHz)", "Bit depth  (16-bit, WAV/FLAC)", 22},
        {22050, 24, "Sample rate  (22 kHz)", "Bit depth  (24-bit, WAV/FLAC)", 0},
    };

    for (const auto& c : titles)
    {
        SCOPED_TRACE (c.rate);
        zell::ExportMixMenuState state;
        state.sampleRate = c.rate;
        state.bitDepth = c.bits;
        // On in just one row, so that item 10 is seen both ticked and unticked.
        state.normalise = c.rate == 88200;
        state.edit = &edit;
        const auto menu = zell::buildExportMixMenu (state);

        EXPECT_EQ (subMenuTitles (menu), juce::StringArray (c.rateTitle, c.bitsTitle));

        // Going through all four ids also catches a second tick, not just a missing one.
        for (int id = 20; id <= 23; ++id)
            EXPECT_EQ (findItem (menu, id).ticked, id == c.tickedRateId) << id;

        EXPECT_TRUE (findItem (menu, c.bits == 16 ? 30 : 31).ticked);
        EXPECT_FALSE (findItem (menu, c.bits == 16 ? 31 : 30).ticked);
        EXPECT_EQ (findItem (menu, 10).ticked, state.normalise);
    }

    const auto menu = zell::buildExportMixMenu ({});
    EXPECT_EQ (findItem (menu, 20).text, "44.1 kHz");
    EXPECT_EQ (findItem (menu, 21).text, "48 kHz  (video)");
    EXPECT_EQ (findItem (menu, 10).text, "Normalize to -1 dB (WAV only)");
    EXPECT_EQ (findItem (menu, 2).text, "FLAC  -  lossless, smaller file");
    EXPECT_EQ (findItem (menu, 6).text, "MP3  -  192 kbps");

    struct ActionCase
    {
        int result;
        Kind kind;
        juce::String extension;
        int kbps, value;
    };

    // 0 is what JUCE returns for a menu closed without a choice. Range results count from 40, so
    // 42 gives the value 2, and 43, one past the last range, does nothing.
    const ActionCase actions[] = {
        {0, Kind::nothing, {}, 0, 0},
        {1, Kind::chooseFile, "wav", 0, 0},
        {3, Kind::chooseFile, "ogg", 0, 0},
        {5, Kind::chooseFile, "mp3", 256, 0},
        {10, Kind::toggleNormalise, {}, 0, 0},
        {22, Kind::setSampleRate, {}, 0, 88200},
        {21, Kind::setSampleRate, {}, 0, 48000},
        {31, Kind::setBitDepth, {}, 0, 24},
        {42, Kind::setRangeChoice, {}, 0, 2},
        {43, Kind::nothing, {}, 0, 0},
    };

    for (const auto& c : actions)
    {
        SCOPED_TRACE (c.result);
        const auto action = zell::exportMixMenuAction (c.result);
        EXPECT_EQ (action.kind, c.kind);
        EXPECT_EQ (action.extension, c.extension);
        EXPECT_EQ (action.kbps, c.kbps);
        EXPECT_EQ (action.value, c.value);
    }
}

TEST_F (ExportRulesTest, FormatsQualitiesAndTheEncoderLookup)
{
    const auto empty = getTempFolder ("no-encoder");
    const zell::LameCandidates none{empty.getChildFile ("lame"), empty.getChildFile ("also-lame")};
    // The first path is missing here too, so the lookup has to go on to the second; the MP3 rows
    // need an encoder at that place.
    const zell::LameCandidates system{empty.getChildFile ("lame"), juce::File ("/usr/bin/lame")};

    struct Case
    {
        const char* extension;
        int kbps;
        zell::LameCandidates lame;
        juce::String formatName; // empty: no format, encoder missing
        juce::String qualityText;
    };

    // Case and leading dots in the extension don't matter, and an unknown one such as aiff gives
    // WAV. Ogg asked for 192 still expects its 320 kbps option.
    const Case cases[] = {
        {"WAV", 0, none, "WAV file", {}},
        {"..flac", 0, none, "FLAC file", {}},
        {"aiff", 0, none, "WAV file", {}},
        {".ogg", 192, none, "Ogg-Vorbis file", "320 kbps"},
        {"mp3", 256, system, "MP3 file", "256 Kb/s CBR"},
        {"mp3", 320, system, "MP3 file", "320 Kb/s CBR"},
        {"mp3", 111, system, "MP3 file", "320 Kb/s CBR"}, // no such rate: the last option
        {"mp3", 320, none, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.kbps));
        // Both start at values a successful call must overwrite: missing has to become false, and
        // index -1 would read as an empty string from the quality options.
        int quality = -1;
        bool missing = true;
        const auto format = zell::makeExportFormat (c.extension, c.kbps, quality, missing, c.lame);
        EXPECT_EQ (missing, c.formatName.isEmpty());

        if (c.formatName.isEmpty())
        {
            EXPECT_EQ (format, nullptr);
            continue;
        }

        // ASSERT rather than EXPECT, since the lines below use the pointer.
        ASSERT_NE (format, nullptr);
        EXPECT_EQ (format->getFormatName(), c.formatName);
        EXPECT_EQ (c.qualityText.isEmpty() ? juce::String() : format->getQualityOptions()[quality], c.qualityText);
    }
}

TEST_F (ExportRulesTest, DestinationSongEndParametersAndReports)
{
    const auto folder = getTempFolder ("destination");
    const auto typed = folder.getChildFile ("Take.mp3");
    EXPECT_EQ (zell::exportDestinationFor (typed, "wav"), folder.getChildFile ("Take.wav"));
    EXPECT_EQ (zell::exportDestinationFor (folder.getChildFile ("Take"), "flac"), folder.getChildFile ("Take.flac"));

    EXPECT_FALSE (zell::exportNeedsReplaceQuestion (typed, folder.getChildFile ("Take.wav")));
    // The text is 17 characters long, a size the failure report further down expects. From here on
    // Take.wav exists, while Take.mp3 is never written.
    ASSERT_TRUE (folder.getChildFile ("Take.wav").replaceWithText ("an earlier export"));
    EXPECT_TRUE (zell::exportNeedsReplaceQuestion (typed, folder.getChildFile ("Take.wav")));
    // No question when the destination is the very name that was typed, even though that file
    // exists.
    EXPECT_FALSE (
        zell::exportNeedsReplaceQuestion (folder.getChildFile ("Take.wav"), folder.getChildFile ("Take.wav")));

    // MIDI clips count for the song's end.
    EXPECT_EQ (edit.getEndOfAudioClips(), 0.0);
    juce::WavAudioFormat wav;
    EXPECT_TRUE (zell::makeExportParameters (edit, typed, wav, 0, 24, 44100, {0.0, 1.0}, true).renderInParallel);
    auto first = edit.insertNewAudioTrack ({});
    // The first track ends later than the second, so 5.5 can only come from the latest end over
    // all tracks, not from the last one.
    first->insertMIDIClip ({1.0, 5.5});
    auto second = edit.insertNewAudioTrack ({nullptr, first.get()});
    second->insertMIDIClip ({0.0, 3.0});
    EXPECT_DOUBLE_EQ (edit.getEndOfAudioClips(), 5.5);

    const auto mix = zell::makeExportParameters (edit, typed, wav, 3, 16, 48000, {0.0, 5.5}, true);
    EXPECT_TRUE (mix.renderInParallel);
    EXPECT_EQ (mix.tracksToDo.countNumberOfSetBits(), edit.getAllTracks().size());
    EXPECT_TRUE (mix.useMasterPlugins && mix.usePlugins);
    EXPECT_EQ (mix.blockSizeForAudio, 512);
    EXPECT_EQ (mix.quality, 3);
    EXPECT_FALSE (zell::makeExportParameters (edit, typed, wav, 0, 24, 44100, {0.0, 1.0}, false).useMasterPlugins);

    struct Case
    {
        bool ok, normalised;
        double gain;
        juce::String title, ending;
    };

    const auto path = typed.getFullPathName();
    // The gain is rounded to one decimal and its sign picks the wording: 11.04 is "Boosted by
    // 11.0", -4.56 is "Trimmed by 4.6". A normalised export with no gain ends at the path, without
    // a remark.
    const Case cases[] = {
        {true, false, 0.0, "Export complete", path + "\n\nExported at the mix level (normalise off)."},
        {true, true, 11.04, "Export complete", path + "\n\nBoosted by 11.0 dB (normalised to -1 dB)."},
        {true, true, -4.56, "Export complete", path + "\n\nTrimmed by 4.6 dB to avoid clipping (normalised to -1 dB)."},
        {true, true, 0.0, "Export complete", path},
        {false, true, 0.0, "Export failed", "file exists: no\nfile size: 0 bytes\nrange end: 5.50 s"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ending);
        const auto report = zell::mixExportReport (c.ok, typed, c.normalised, c.gain, 5.5);
        EXPECT_EQ (report.title, c.title);
        EXPECT_TRUE (report.text.endsWith (c.ending)) << report.text;
        EXPECT_EQ (report.isWarning, !c.ok);

        if (c.ok)
            EXPECT_TRUE (report.text.startsWith ("Mix exported to:\n"));
    }

    EXPECT_EQ (zell::mixExportReport (false, folder.getChildFile ("Take.wav"), false, 0.0, 2.0).text,
               "file exists: yes\nfile size: 17 bytes\nrange end: 2.00 s");

    // The engine's reason, when it gave one, follows what is known of the file.
    EXPECT_EQ (zell::mixExportReport (false, typed, true, 0.0, 2.0, "The disk is full.").text,
               "file exists: no\nfile size: 0 bytes\nrange end: 2.00 s\n\nThe disk is full.");
    EXPECT_FALSE (zell::isExportedFileOk (true, folder.getChildFile ("Take.wav"))); // 100 bytes or less
}
