/*
 * Exports a small test song through the mix export code and judges the result mainly with separate
 * command-line tools, so that a wrong header or length can't hide behind the code that wrote it.
 * The fixture supplies the song (edit), a folder for the files, and helpers that export, run tools
 * and query soxi or python. The tests go from good files in each format, through ranges and
 * refusals, to failed and cancelled renders, where the point is the message given and what is left
 * on disk. The last test runs the two built programs on a saved project.
 */
#include "ExportTestSupport.h"

#include "app/EngineStartup.h"
#include "app/UiTestSupport.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "project/ExportRenderTask.h"
#include "project/MixExport.h"
#include "project/WavLevelScript.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace exporttest;
using MixExportTest = ExportFixture;

// WithWindows comes first among the bases, so it is constructed before the export fixture and
// destroyed after it.
struct MixExportWindowTest : public WithWindows, public MixExportTest
{
};
} // namespace

// Exports one song in three kinds of lossless and lossy format plus MP3 at three bit rates, and
// checks each file by its extension. The song lasts 4 s, so a lossless file holds 4 * rate frames:
// 176400 at 44100 Hz, 192000 at 48000 Hz.
TEST_F (MixExportTest, EveryFormatReadsRightInOutsideTools)
{
    struct Case
    {
        const char* name;
        // kbps matters to the MP3 rows only and is 0 elsewhere; the bits given for Ogg and MP3 are
        // passed on but not read back.
        int rate, bits, kbps;
        juce::String bitsRead; // soxi's; empty for the lossy formats
    };

    const Case cases[] = {
        {"mix.wav", 44100, 24, 0, "24"},  {"mix.flac", 48000, 16, 0, "16"}, {"mix.ogg", 44100, 24, 0, {}},
        {"m320.mp3", 44100, 24, 320, {}}, {"m256.mp3", 44100, 24, 256, {}}, {"m192.mp3", 48000, 24, 192, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        zell::MixExportOptions options;
        options.sampleRate = c.rate;
        options.bitDepth = c.bits;
        options.kbps = c.kbps;
        const auto outcome = exportMix (file, options, true);
        ASSERT_TRUE (outcome.ok) << outcome.report.text;
        // Normalising is requested for every row, yet only the WAV may report it as done; the FLAC
        // report has to say that it was off.
        EXPECT_EQ (outcome.normalised, file.hasFileExtension ("wav"));
        juce::String output;

        // hasFileExtension takes a list separated by semicolons, so this block serves both
        // lossless formats.
        if (file.hasFileExtension ("wav;flac"))
        {
            EXPECT_EQ (soxi ("-r", file), juce::String (c.rate));
            EXPECT_EQ (soxi ("-b", file), c.bitsRead);
            EXPECT_EQ (soxi ("-s", file), juce::String (4 * c.rate));
        }

        if (file.hasFileExtension ("flac"))
        {
            // flac -t decodes the whole stream without writing a file, so exit code 0 means that
            // the data can be read to its end, not just the header.
            EXPECT_EQ (runTool ({"flac", "-t", "-s", file.getFullPathName()}, output), 0) << output;
            EXPECT_TRUE (outcome.report.text.endsWith ("(normalise off).")) << outcome.report.text;
        }

        if (file.hasFileExtension ("ogg"))
        {
            EXPECT_EQ (runTool ({"ogginfo", file.getFullPathName()}, output), 0) << output;
            // Quality 0.9 of Vorbis: about 320 kbit/s nominal.
            const auto nominal = output.fromFirstOccurrenceOf ("Nominal bitrate:", false, false).getDoubleValue();
            EXPECT_NEAR (nominal, 320.0, 10.0) << output;
            EXPECT_EQ (soxi ("-r", file), "44100");
            // The length of a lossy file may be off by up to 2048 frames, about 46 ms at 44100 Hz,
            // where the lossless files must match to the frame.
            EXPECT_NEAR (soxi ("-s", file).getDoubleValue(), 4 * 44100, 2048);
        }

        if (file.hasFileExtension ("mp3"))
        {
            // The script's answer is compared as "kbps rate", for example "192 48000", which
            // catches a file encoded at another bit rate than the one asked for.
            EXPECT_EQ (python (mp3HeaderScript, file), juce::String (c.kbps) + " " + juce::String (c.rate));
            const auto decoded = file.withFileExtension ("decoded.wav");
            ASSERT_EQ (
                runTool ({"lame", "--decode", "--quiet", file.getFullPathName(), decoded.getFullPathName()}, output), 0)
                << output;
            // The script prints the peak in dB and then the time in seconds at which the sound
            // starts. Only the start is checked here, within 5 ms: a wider margin than the WAV's 2
            // ms, as the file went through an encoder and a decoder.
            const auto level = juce::StringArray::fromTokens (python (wavLevelScript, decoded), " ", {});
            EXPECT_NEAR (level[1].getDoubleValue(), 0.5, 0.005) << level.joinIntoString (" ");
        }

        if (file.hasFileExtension ("wav"))
        {
            // The normalised mix peaks at -1 dB, and the sine still starts at 0.5 s.
            const auto level = juce::StringArray::fromTokens (python (wavLevelScript, file), " ", {});
            EXPECT_NEAR (level[0].getDoubleValue(), -1.0, 0.1);
            EXPECT_NEAR (level[1].getDoubleValue(), 0.5, 0.002);
        }
    }
}

// A loop from 1 s to 3 s must give exactly 2 s, which is 88200 frames at 44100 Hz. The two
// refusals after it differ in where they arise: the missing encoder comes back from the export,
// the empty song already from the plan.
TEST_F (MixExportTest, TheLoopRangeRendersExactlyAndRefusalsWriteNothing)
{
    edit->getTransport().setLoopRange ({1.0, 3.0});
    zell::MixExportOptions options;
    options.range = zell::renderRangeFor (zell::renderLoopRegion, edit.get(), std::nullopt);
    const auto loop = folder.getChildFile ("loop.wav");
    ASSERT_TRUE (exportMix (loop, options).ok);
    EXPECT_EQ (soxi ("-s", loop), "88200");
    EXPECT_EQ (soxi ("-D", loop), "2.000000");

    const auto empty = folder.getChildFile ("empty");
    empty.createDirectory();
    // Both entries name a file inside a folder just created empty, so no encoder is found there
    // even on a machine that has lame installed.
    options.lame = {empty.getChildFile ("lame"), empty.getChildFile ("lame")};
    const auto mp3 = folder.getChildFile ("mix.mp3");
    const auto refused = exportMix (mp3, options);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.report.title, "MP3 encoder missing");
    EXPECT_FALSE (mp3.exists());

    // A fresh edit has no clips, so planMixExport sets its refusal and the test needs no render at
    // all.
    auto blank = makeEdit();
    const auto plan = zell::planMixExport (*blank, folder.getChildFile ("blank.wav"), {});
    ASSERT_TRUE (plan.refusal.has_value());
    EXPECT_EQ (plan.refusal->title, "Nothing to export");
    EXPECT_EQ (plan.refusal->text, "There are no audio clips on the timeline to render.");
}

TEST_F (MixExportTest, AFailedExportAlwaysSaysWhy)
{
    // The render's own reason when it gave one; otherwise what the file shows, never the bare facts alone.
    const auto destination = folder.getChildFile ("why.wav");
    const auto plan = zell::planMixExport (*edit, destination, {});
    ASSERT_FALSE (plan.refusal.has_value());
    juce::String error;
    // A real render comes first, so the two cases that stop early find a whole file at the
    // destination. Their failure must therefore come from the completed flag and not from the
    // state of the file.
    ASSERT_TRUE (engine::Renderer::renderToFile (plan.parameters, &error)) << error;

    struct Case
    {
        const char* name;
        bool completed;
        // Runs just before finishMixExport and brings the destination into the state of the case.
        std::function<void()> afterRender;
        juce::String reason, expected;
    };

    // The order counts: the first two rows leave the rendered file alone, the third deletes it,
    // and the fourth writes a new one of 4 bytes, the length of "RIFF".
    const Case cases[] = {
        {"the engine's reason", false, [] {}, "The disk is full.", "The disk is full."},
        {"stopped without a reason", false, [] {}, {}, "The render stopped before it was finished"},
        {"the file gone after the render", true, [&] { destination.deleteFile(); }, {}, "was not there afterwards"},
        {"the file cut short", true, [&] { destination.replaceWithText ("RIFF"); }, {}, "holds only 4 bytes"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.afterRender();
        const auto outcome = zell::finishMixExport (plan, c.completed, false, c.reason);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.report.title, "Export failed");
        // Only the part after the first blank line is searched, so the reason can't be matched by
        // chance in the opening facts. Without a blank line that part is empty and the check
        // fails.
        EXPECT_TRUE (outcome.report.text.fromFirstOccurrenceOf ("\n\n", false, false).contains (c.expected))
            << outcome.report.text;
    }
}

// The earlier export is plain text, so any write to the destination shows at once. Three renders
// then aim at the same path: one cancelled, one finished and one with nothing to render. Only the
// finished one may replace the file.
TEST_F (MixExportWindowTest, CancelLeavesAnEarlierExportWhole)
{
    UITEST_REQUIRE_DISPLAY();
    const auto file = folder.getChildFile ("mix.wav");
    ASSERT_TRUE (file.replaceWithText ("an earlier export"));

    int quality = 0;
    bool missing = false;
    auto wav = zell::makeExportFormat ("wav", 0, quality, missing);
    // Long enough that Cancel comes while it renders.
    auto parameters = zell::makeExportParameters (*edit, file, *wav, quality, 24, 96000, {0.0, 3600.0}, true);

    // The Cancel button of the progress window, pressed while it renders.
    ExportRenderTask task (parameters);
    // The timer must be set before runThread, which doesn't return until the task ends. Its
    // callback runs on the message thread while the progress window is modal, which is how
    // getCurrentlyModalComponent finds that window; if there is none, the loop runs over an empty
    // array.
    juce::Timer::callAfterDelay (300,
                                 []
                                 {
                                     auto* window = juce::Component::getCurrentlyModalComponent();

                                     for (auto* child :
                                          window != nullptr ? window->getChildren() : juce::Array<juce::Component*>())
                                         if (auto* button = dynamic_cast<juce::Button*> (child))
                                             if (button->getButtonText() == "Cancel")
                                                 button->triggerClick();
                                 });
    const auto started = juce::Time::getMillisecondCounter();
    task.runThread();
    // The limit covers the 300 ms before the click as well as the time the render takes to stop.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u) << "Cancel waited for the thread's time-out";

    EXPECT_TRUE (task.wasCancelled());
    EXPECT_FALSE (task.isCompleted());
    EXPECT_EQ (file.loadFileAsString(), "an earlier export");
    // The pattern also matches names that merely contain "mix", so a partly written file left
    // beside the destination under such a name would make the count 2.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*mix*").size(), 1);

    // With the same path and no cancel, the render does replace the text file: 4 s at 44100 Hz are
    // 176400 frames.
    ExportRenderTask short_ (zell::makeExportParameters (*edit, file, *wav, quality, 24, 44100, {0.0, 4.0}, true));
    short_.runThread();
    EXPECT_TRUE (short_.isCompleted());
    EXPECT_EQ (soxi ("-s", file), "176400");

    auto refused = parameters;
    // A range that starts and ends at 2 s has no length. It has to end as a failure with a text of
    // its own, neither completed nor cancelled, and the 176400 frames of the render before must
    // still be there.
    refused.time = {2.0, 2.0};
    ExportRenderTask empty (refused);
    empty.runThread();
    EXPECT_FALSE (empty.isCompleted() || empty.wasCancelled());
    EXPECT_TRUE (empty.getErrorText().isNotEmpty());
    EXPECT_EQ (soxi ("-s", file), "176400");
}

#if defined(ZELLBOX_EXPORT_MIX_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)
// Built only when both macros, which hold the programs' paths, are defined. The warning about the
// unknown plugin is checked first in the plan and then in the output of each program.
TEST_F (MixExportTest, BothProgramsSoundTheOwnInstrumentsAndNameMissingPlugins)
{
    // Only the instrument plays, from the song's start.
    edit = makeEdit();
    addSoundFontTrack ("Piano", 0.0);
    addUnknownPluginTrack();
    edit->getAudioTracks().getLast()->insertMIDIClip ({0.0, 2.0});

    const auto warnings = zell::planMixExport (*edit, folder.getChildFile ("x.wav"), {}).warnings;
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("\"Strange\"") && warnings[0].contains ("\"mysteryVerb\"")) << warnings[0];

    const auto project = saveProject();
    // The third entry of each command is the output file, which the loop reads back as command[2];
    // new rows must keep that order.
    struct Case
    {
        juce::StringArray command;
        juce::String printed;
    };

    const auto exported = folder.getChildFile ("export.wav"), rendered = folder.getChildFile ("render.wav");
    // Both expected texts describe the same 4 s: 192000 frames at 48000 Hz, or 4.000 s.
    const Case cases[] = {
        {{ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName(), exported.getFullPathName(), "--rate", "48000"},
         exported.getFullPathName() + ": 192000 frames at 48000 Hz, gain 0.0 dB"},
        {{ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), rendered.getFullPathName()}, "length: 4.000 s"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command[0]);
        juce::String output;
        ASSERT_EQ (runTool (c.command, output), 0) << output;
        EXPECT_TRUE (output.contains (c.printed)) << output;
        EXPECT_TRUE (output.contains ("warning: Track \"Strange\": a plugin of type \"mysteryVerb\"")) << output;
        const auto peak = python (wavLevelScript, juce::File (c.command[2])).upToFirstOccurrenceOf (" ", false, false);
        // A peak above -30 dB shows that the instrument was really heard, since a silent file
        // would also have the right length.
        EXPECT_GT (peak.getDoubleValue(), -30.0) << peak;
    }

    // The program's options, and its failures in the export's own words.
    const auto blankProject = folder.getChildFile ("blank.zellbox");
    auto blank = makeEdit();
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*blank, blankProject).wasOk());
    juce::String output;
    const auto ranged = folder.getChildFile ("ranged.wav");
    // The range from 0.5 to 1.5 lasts 1 s, hence 44100 frames at 44100 Hz. The gain's value is
    // left open, as it depends on how loud the instrument is.
    EXPECT_EQ (runTool ({ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName(), ranged.getFullPathName(), "--range", "0.5",
                         "1.5", "--bits", "16", "--normalise"},
                        output),
               0);
    EXPECT_TRUE (output.contains (": 44100 frames at 44100 Hz, gain ")) << output;
    EXPECT_EQ (soxi ("-b", ranged), "16");
    // The exit codes differ: 0 for an export, 1 for one that was refused, and 2 below, where the
    // output file is missing from the command.
    EXPECT_EQ (runTool ({ZELLBOX_EXPORT_MIX_PATH, blankProject.getFullPathName(), ranged.getFullPathName()}, output),
               1);
    EXPECT_TRUE (output.contains ("Nothing to export: There are no audio clips on the timeline to render.")) << output;
    EXPECT_EQ (runTool ({ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName()}, output), 2);
}
#endif
