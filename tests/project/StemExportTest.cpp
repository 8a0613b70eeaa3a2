#include "ExportTestSupport.h"

#include "mixer/MixerIdentifiers.h"
#include "plugins/MonoPlugin.h"
#include "project/StemExport.h"
#include "timeline/TranscodeWav.h"

namespace
{
using namespace exporttest;

/** The sum of stems against a mix: the largest difference of any sample in dBFS; a one-channel stem counts on both
    sides. */
const char* const stemsAgainstMix = R"(
import sys, wave, numpy as np
def read(path):
    w = wave.open(path)
    raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
    x = (raw[:, 0].astype(np.int32) | raw[:, 1].astype(np.int32) << 8 | raw[:, 2].astype(np.int32) << 16)
    x = np.where(x >= 1 << 23, x - (1 << 24), x) / float(1 << 23)
    x = x.reshape(-1, w.getnchannels())
    return np.repeat(x, 2, axis=1) if x.shape[1] == 1 else x
mix = read(sys.argv[1])
total = sum(read(p) for p in sys.argv[2:])
print('%.1f' % (20 * np.log10(max(np.max(np.abs(total - mix)), 1e-12))))
)";

/** Tracks "Bass" (the sine), "Bass" (the soundFont note), "Keys" (the sine, summed to mono) and an FX channel with a
    clip of its own, which is no stem. */
struct StemExportTest : public ExportFixture
{
    StemExportTest()
    {
        auto tracks = edit->getAudioTracks();
        tracks[0]->setName ("Bass");
        tracks[1]->setName ("Bass");
        const auto sine = folder.getChildFile ("sine.wav");

        auto keys = edit->insertNewAudioTrack ({nullptr, tracks.getLast()});
        keys->setName ("Keys");
        keys->insertWaveClip ("Keys", sine.getFullPathName(), {{0.0, 4.0}, 0.0});
        keys->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (zell::MonoPlugin::xmlTypeName, {}), 0);

        auto fx = edit->insertNewAudioTrack ({nullptr, keys.get()});
        fx->setName ("Reverb return");
        fx->state.setProperty (zell::IDs::zellFxChannel, true, nullptr);
        fx->insertWaveClip ("Stray", sine.getFullPathName(), {{0.0, 6.0}, 0.0});
        stems = folder.getChildFile ("stems");
        stems.createDirectory();
    }

    /** Plans, renders and finishes every stem of the tracks; the plan's refusal, or the report. */
    zell::ExportMessage exportStems (const juce::Array<engine::AudioTrack*>& tracks, zell::StemExportOptions options)
    {
        auto plan = zell::planStemExport (*edit, tracks, stems, options);

        if (plan.refusal)
            return *plan.refusal;

        warnings = plan.warnings;
        int written = 0, failed = 0;

        for (auto& job : plan.jobs)
        {
            juce::int64 frames = 0;
            juce::String error;
            const auto completed = zell::renderExportHere (job.parameters, frames, error);
            (zell::finishStem (plan, job, completed) ? written : failed) += 1;
        }

        return zell::stemsReport (written, failed, stems);
    }

    juce::File stems;
    juce::StringArray warnings;
};

struct StemMenuTest : public WithWindows, public StemExportTest
{
};
} // namespace

TEST_F (StemExportTest, EachTrackBecomesAFileOfItsOwnAndTheyAddUpToTheMix)
{
    // A stereo intermediate of the mono track's name from an earlier export stays as it was.
    const auto earlier = stems.getChildFile ("Keys (stereo render).wav");
    ASSERT_TRUE (earlier.replaceWithText ("someone's file"));

    const auto report = exportStems (zell::stemCandidates (*edit), {});
    EXPECT_EQ (report.title, "Stems rendered");
    EXPECT_EQ (report.text, "3 stems written to:\n" + stems.getFullPathName());

    const auto bass = stems.getChildFile ("Bass.wav"), bass2 = stems.getChildFile ("Bass (2).wav"),
               keys = stems.getChildFile ("Keys.wav");
    EXPECT_EQ (soxi ("-c", bass), "2");
    EXPECT_EQ (soxi ("-c", bass2), "2");
    EXPECT_EQ (soxi ("-c", keys), "1");
    // The stems run to the end of the stem tracks' clips (4 s), not to the FX channel's 6 s.
    EXPECT_EQ (soxi ("-s", keys), juce::String (4 * 44100));
    EXPECT_EQ (earlier.loadFileAsString(), "someone's file");
    EXPECT_EQ (stems.getNumberOfChildFiles (juce::File::findFiles), 4);

    // The soundFont track's stem sounds.
    EXPECT_NE (python ("import sys, wave, numpy as np; w = wave.open(sys.argv[1]); "
                       "print(np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).max())",
                       bass2),
               "0");

    // With no master plugins the mix is the stems' sum, the one-channel stem on both sides.
    const auto mix = folder.getChildFile ("mix.wav");
    zell::MixExportOptions mixOptions;
    mixOptions.range = engine::TimeRange{0.0, 4.0};
    const auto mixPlan = zell::planMixExport (*edit, mix, mixOptions);
    ASSERT_FALSE (mixPlan.refusal);
    auto parameters = mixPlan.parameters;
    parameters.tracksToDo.clear();
    const auto all = edit->getAllTracks();

    for (auto* track : zell::stemCandidates (*edit))
        parameters.tracksToDo.setBit (all.indexOf (track));

    juce::int64 frames = 0;
    juce::String error;
    ASSERT_TRUE (zell::renderExportHere (parameters, frames, error)) << error;
    juce::String difference;
    ASSERT_EQ (runTool ({ZELLBOX_TEST_PYTHON, "-c", stemsAgainstMix, mix.getFullPathName(), bass.getFullPathName(),
                         bass2.getFullPathName(), keys.getFullPathName()},
                        difference),
               0)
        << difference;
    EXPECT_LT (difference.trim().getDoubleValue(), -90.0) << difference;
}

TEST_F (StemExportTest, AMonoMp3StemHasOneChannelAndALoopRegionBoundsEveryStem)
{
    auto keys = zell::stemCandidates (*edit)[2];
    zell::StemExportOptions mp3;
    mp3.extension = "mp3";
    mp3.kbps = 192;
    EXPECT_EQ (exportStems ({keys}, mp3).text, "1 stem written to:\n" + stems.getFullPathName());
    const auto file = stems.getChildFile ("Keys.mp3");
    // The frame header's channel mode (the top two bits of its fourth byte) is 3: one channel.
    EXPECT_EQ (python (mp3ChannelModeScript, file), "3");
    EXPECT_EQ (stems.getNumberOfChildFiles (juce::File::findFiles), 1);

    zell::StemExportOptions loop;
    loop.range = engine::TimeRange{1.0, 2.5};
    exportStems (zell::stemCandidates (*edit), loop);

    for (const auto* name : {"Bass.wav", "Bass (2).wav", "Keys.wav"})
        EXPECT_EQ (soxi ("-s", stems.getChildFile (name)), juce::String (66150)) << name;
}

TEST_F (StemExportTest, RefusalsAndFailuresSayWhat)
{
    // Nothing on the stem tracks, only on the FX channel: nothing to render.
    for (auto* track : zell::stemCandidates (*edit))
        for (auto* clip : track->getClips())
            clip->removeFromParent();

    EXPECT_EQ (exportStems (zell::stemCandidates (*edit), {}).title, "Nothing to render");
    EXPECT_EQ (exportStems ({}, {}).title, "Nothing to render");
}

TEST_F (StemExportTest, NoEncoderRendersNothingAndAStemThatFailsIsCounted)
{
    zell::StemExportOptions mp3;
    mp3.extension = "mp3";
    mp3.kbps = 320;
    mp3.lame = {};
    const auto refused = exportStems (zell::stemCandidates (*edit), mp3);
    EXPECT_EQ (refused.title, "MP3 encoder missing");
    EXPECT_TRUE (refused.text.endsWith ("export the stems to WAV / FLAC / OGG instead.")) << refused.text;
    EXPECT_EQ (stems.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A folder where the first stem's file would go: that stem fails, the others are written.
    ASSERT_TRUE (stems.getChildFile ("Bass.wav").createDirectory());
    const auto report = exportStems (zell::stemCandidates (*edit), {});
    EXPECT_EQ (report.text, "2 stems written to:\n" + stems.getFullPathName() + "\n\n(1 failed)");

    // A plugin of a type no one knows is named before the render.
    addUnknownPluginTrack();
    auto strange = zell::stemCandidates (*edit).getLast();
    strange->insertWaveClip ("Sine", folder.getChildFile ("sine.wav").getFullPathName(), {{0.0, 1.0}, 0.0});
    exportStems ({strange}, {});
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("Strange") && warnings[0].contains ("mysteryVerb")) << warnings[0];
}

TEST_F (StemExportTest, TheMonoCopyReplacesAnEarlierFileOnlyWhenItIsComplete)
{
    const auto sine = folder.getChildFile ("sine.wav");
    const auto target = stems.getChildFile ("Keys.flac");
    ASSERT_TRUE (target.replaceWithText ("an earlier stem"));
    juce::FlacAudioFormat flac;

    // A source that is no audio, and a depth FLAC cannot write, leave the earlier file whole.
    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    EXPECT_FALSE (zell::transcodeWav (notAudio, target, flac, 24, 0));
    EXPECT_FALSE (zell::transcodeWav (sine, target, flac, 7, 0));
    EXPECT_EQ (target.loadFileAsString(), "an earlier stem");
    EXPECT_EQ (stems.getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // no part file left

    // Then a good copy: one channel, the average of the two.
    ASSERT_TRUE (zell::transcodeWav (sine, target, flac, 24, 0));
    EXPECT_EQ (soxi ("-c", target), "1");
    EXPECT_EQ (soxi ("-s", target), soxi ("-s", sine));
}

TEST (StemMenu, TicksNamesAndTheRenderItemFollowTheSelection)
{
    EXPECT_EQ (zell::stemsRenderItemText (1),
               juce::String (juce::CharPointer_UTF8 ("Render 1 selected stem\xe2\x80\xa6")));
    EXPECT_EQ (zell::stemsRenderItemText (2),
               juce::String (juce::CharPointer_UTF8 ("Render 2 selected stems\xe2\x80\xa6")));

    using Kind = zell::StemsMenuAction::Kind;
    const struct
    {
        int result;
        Kind kind;
        int value;
    } answers[] = {{0, Kind::nothing, 0},       {1000, Kind::render, 0},         {1001, Kind::selectAll, 0},
                   {1002, Kind::selectNone, 0}, {1003, Kind::setRangeChoice, 0}, {1005, Kind::setRangeChoice, 2},
                   {1, Kind::toggleTrack, 0},   {3, Kind::toggleTrack, 2},       {4, Kind::nothing, 0},
                   {1006, Kind::nothing, 0}};

    for (const auto& answer : answers)
    {
        SCOPED_TRACE (answer.result);
        const auto action = zell::stemsMenuAction (answer.result, 3);
        EXPECT_EQ (action.kind, answer.kind);
        EXPECT_EQ (action.value, answer.value);
    }
}

TEST_F (StemMenuTest, TicksRenderInOrderAndNamesAreMadeUniqueAndLegal)
{
    const auto candidates = zell::stemCandidates (*edit);
    ASSERT_EQ (candidates.size(), 3); // the FX channel is no stem

    zell::StemSelection selection;
    selection.selectAll (candidates);
    selection.toggle (*candidates[0]);
    selection.toggle (*candidates[0]); // taken out and ticked again: it now renders last
    EXPECT_EQ (selection.resolve (candidates),
               juce::Array<engine::AudioTrack*> ({candidates[1], candidates[2], candidates[0]}));

    const auto itemsOf = [&] (const zell::StemSelection& chosen)
    {
        juce::StringArray items;
        const auto menu = zell::buildStemsMenu (candidates, chosen, 0, edit.get(), {});

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (!item.isSeparator)
                items.add (juce::String (item.itemID) + juce::String (item.isEnabled ? "" : "-") +
                           juce::String (item.isTicked ? "*" : "") + " " + item.text);
        }

        return items;
    };

    zell::StemSelection one;
    one.toggle (*candidates[2]);
    const auto items = itemsOf (one);
    EXPECT_EQ (items[0], juce::String (juce::CharPointer_UTF8 ("1000 Render 1 selected stem\xe2\x80\xa6")));
    EXPECT_EQ (items.joinIntoString ("|")
                   .fromFirstOccurrenceOf ("1003", true, false)
                   .upToFirstOccurrenceOf (" ", false, false),
               "1003*");
    EXPECT_TRUE (items.contains ("3* Keys") && items.contains ("1 Bass") && items.contains ("2 Bass"))
        << items.joinIntoString ("|");
    EXPECT_TRUE (itemsOf ({})[0].startsWith ("1000- Render 0 selected stems"));

    // Legal, unique names; a name with nothing left becomes the track's number.
    candidates[2]->setName ("?*:");
    candidates[1]->setName ("bass");
    const auto targets = zell::stemTargets (*edit, candidates, stems, "flac");
    EXPECT_EQ (targets[0].getFileName(), "Bass.flac");
    EXPECT_EQ (targets[1].getFileName(), "bass (2).flac");
    EXPECT_EQ (targets[2].getFileName(), "Track 3.flac");
}

#if defined(ZELLBOX_EXPORT_STEMS_PATH)
TEST_F (StemExportTest, TheCommandLineExporterPrintsEachStemAndSaysWhyItRefuses)
{
    const auto project = saveProject();
    juce::String output;
    ASSERT_EQ (
        runTool ({ZELLBOX_EXPORT_STEMS_PATH, project.getFullPathName(), stems.getFullPathName(), "--format", "flac"},
                 output),
        0)
        << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    EXPECT_TRUE (lines.contains (stems.getChildFile ("Bass.flac").getFullPathName() + "\t2\t176400")) << output;
    EXPECT_TRUE (lines.contains (stems.getChildFile ("Bass (2).flac").getFullPathName() + "\t2\t176400")) << output;
    EXPECT_TRUE (lines.contains (stems.getChildFile ("Keys.flac").getFullPathName() + "\t1\t176400")) << output;
    EXPECT_TRUE (lines.contains ("Stems rendered: 3 stems written to: " + stems.getFullPathName())) << output;

    // No clips on the stem tracks; a format it does not know; a folder that is not there.
    for (auto* track : zell::stemCandidates (*edit))
        for (auto* clip : track->getClips())
            clip->removeFromParent();

    const auto empty = saveProject();
    EXPECT_EQ (runTool ({ZELLBOX_EXPORT_STEMS_PATH, empty.getFullPathName(), stems.getFullPathName()}, output), 1);
    EXPECT_TRUE (output.contains ("Nothing to render: There are no audio clips to render into stems.")) << output;
    EXPECT_NE (
        runTool ({ZELLBOX_EXPORT_STEMS_PATH, empty.getFullPathName(), stems.getFullPathName(), "--format", "aiff"},
                 output),
        0);
    EXPECT_TRUE (output.contains ("usage:")) << output;
    EXPECT_EQ (
        runTool ({ZELLBOX_EXPORT_STEMS_PATH, project.getFullPathName(), folder.getChildFile ("none").getFullPathName()},
                 output),
        1);
    EXPECT_TRUE (output.contains ("is no folder")) << output;
}
#endif
