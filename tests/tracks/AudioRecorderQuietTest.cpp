/*
 * Checks what a quiet take leads to, from measured files to the words shown. A set of files is
 * reduced to one peak level in dB, or to no value when none of them can be read, and that level
 * alone decides whether a message comes back and which one. The first two tests call these two
 * functions directly on files made by sox and on plain numbers. The last one records constant
 * samples through a recorder and reads what arrives in notices.
 */
#include "tracks/RecorderTestSupport.h"

namespace recordertest
{
namespace
{
using AudioRecorderQuietTest = RecorderFixture;

TEST_F (AudioRecorderQuietTest, TheLoudestOfTheFirstTwoChannelsDecidesTheNotice)
{
    const auto folder = getSongFolder();
    // Makes a 0.3 s sine whose peak is normalised to peakDb by sox's gain -n, so the level to
    // expect is known in advance. An empty peakDb scales the samples to zero instead.
    const auto tone = [&] (const juce::String& name, int channels, const juce::String& peakDb)
    {
        const auto file = folder.getChildFile (name + ".wav");
        juce::StringArray command{"sox", "-n", "-r", "48000", "-c", juce::String (channels), "-b", "24"};
        command.addArray ({file.getFullPathName(), "synth", "0.3", "sine", "440"});

        if (peakDb.isNotEmpty())
            command.addArray ({"gain", "-n", peakDb});
        else
            command.addArray ({"vol", "0"});

        engine::test::runTool (command);
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file;
    };

    // These two are made ahead of the table because several cases share them. The merge puts q on
    // channels 1 and 2 and l on 3 and 4, so a reader that took in all four channels would report
    // -3 dB instead of -30.
    tone ("q", 2, "-30");
    tone ("l", 2, "-3");
    const auto four = folder.getChildFile ("four.wav");
    engine::test::runTool ({"sox", "-M", folder.getChildFile ("q.wav").getFullPathName(),
                            folder.getChildFile ("l.wav").getFullPathName(), four.getFullPathName()});
    ASSERT_EQ (engine::test::runTool ({"soxi", "-c", four.getFullPathName()}).trim(), "4");
    ASSERT_TRUE (folder.getChildFile ("empty.wav").replaceWithText (""));

    struct Case
    {
        const char* name;
        std::vector<juce::File> files;
        std::optional<float> level;
        const char* notice; // the start of the notice, or nullptr for none
    };

    const auto quiet = "That take recorded, but it's quiet - its loudest point is ";
    const auto silent = "That take is silent - nothing reached Zellbox.";

    // The rows lie 0.1 dB to either side of the limits at -12 and -60 dB. Digital silence has no
    // finite level in dB and is reported as -120.
    const Case cases[]{
        {"just loud enough", {tone ("a", 2, "-11.9")}, -11.9f, nullptr},
        {"just quiet", {tone ("b", 2, "-12.1")}, -12.1f, quiet},
        {"quiet, not yet silent", {tone ("c", 2, "-59.9")}, -59.9f, quiet},
        {"silent", {tone ("d", 2, "-60.1")}, -60.1f, silent},
        {"digital silence", {tone ("e", 1, {})}, -120.0f, silent},
        {"a mono file", {tone ("f", 1, "-20")}, -20.0f, quiet},
        {"four channels, the first two read", {four}, -30.0f, quiet},
        {"the loudest of two takes counts", {folder.getChildFile ("q.wav"), tone ("g", 2, "-5")}, -5.0f, nullptr},
        {"unreadable files are skipped", {folder.getChildFile ("empty.wav"), tone ("h", 1, "-20")}, -20.0f, quiet},
        {"nothing readable says nothing",
         {folder.getChildFile ("empty.wav"), folder.getChildFile ("gone.wav")},
         std::nullopt,
         nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto level = zell::peakLevelDbOfFiles (juce::Array<juce::File> (c.files.data(), (int)c.files.size()));
        ASSERT_EQ (level.has_value(), c.level.has_value());

        if (!level)
            continue;

        EXPECT_NEAR (*level, *c.level, 0.02f);
        const auto message = zell::quietTakeMessage (*level);

        if (c.notice == nullptr)
            EXPECT_TRUE (message.isEmpty()) << message;
        else
            EXPECT_TRUE (message.startsWith (c.notice)) << message;
    }
}

TEST_F (AudioRecorderQuietTest, TheNoticeSaysTheLevelRoundedHalvesToEven)
{
    struct Case
    {
        float level;
        const char* says;
    };

    // -14.5 goes up to -14 while -15.5 goes down to -16. -12.01 still gets a notice although it
    // reads as -12, and -60 itself counts as quiet, not silent.
    for (const auto& c : {Case{-14.5f, "-14 dB"}, Case{-15.5f, "-16 dB"}, Case{-12.01f, "-12 dB"},
                          Case{-60.0f, "-60 dB"}, Case{-33.4f, "-33 dB"}})
    {
        SCOPED_TRACE (c.level);
        EXPECT_TRUE (zell::quietTakeMessage (c.level).contains ("its loudest point is " + juce::String (c.says) + " -"))
            << zell::quietTakeMessage (c.level);
    }

    EXPECT_TRUE (zell::quietTakeMessage (-12.0f).isEmpty());
}

TEST_F (AudioRecorderQuietTest, ASilentTakeIsToldOfUnlessTheNoticeIsSwitchedOff)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    recorder->setTrackArmed (vox, true);

    // Each take starts a second past the end of the edit, so it never lands on an earlier clip.
    // The count of processed takes is read before recording and has to rise afterwards.
    const auto record = [&] (float level)
    {
        feedConstant (level);
        const auto before = processed;
        edit->getTransport().setPosition (edit->getLength() + 1.0);
        recorder->startRecording();
        runBlocks (blocksFor (0.3));
        recorder->stopRecording (false);
        ASSERT_TRUE (pumpUntil ([&] { return processed > before; }, 4000));
    };

    record (0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return notices.size() == 1; }, 4000));
    EXPECT_TRUE (notices[0].startsWith ("That take is silent")) << notices[0];

    record (0.5f);
    // The absence of a notice cannot be waited for, so the message loop runs for a fixed time.
    pump (800);
    EXPECT_EQ (notices.size(), 1) << "a take at -6 dB says nothing";

    zell::settings::setBool ("quietTakeNotice", false);
    record (0.0f);
    pump (800);
    EXPECT_EQ (notices.size(), 1);
}
} // namespace
} // namespace recordertest
