#include "RecordingWindowSupport.h"

#include "engine/model/EditFileOperations.h"
#include "project/ProjectIdentifiers.h"
#include "tracks/TakeTracks.h"

// The window records on the Null device in manual mode; whatever then saves, replaces or leaves the project finds
// the take already kept.
namespace
{
using mainwindowtest::CollectingLogger;

struct KeptTakesTest : public mainwindowtest::RecordingWindowFixture
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        startWithoutEdit();
        openWindow();

        // A saved song whose Vox track has an older clip over the first four seconds.
        old = getSongFolder().getChildFile ("old.wav");
        engine::test::runTool (
            {"sox", "-n", "-r", "48000", "-c", "1", "-b", "24", old.getFullPathName(), "synth", "4", "sine", "220"});
        auto vox = projectEdit().insertNewAudioTrack ({});
        vox->setName ("Vox");
        vox->insertWaveClip ("Old", old.getFullPathName(), {{0.0, 4.0}, 0.0});
        dialogs->fileToSave = getSongFolder().getChildFile ("Take Song.zellbox");
        bool saved = false;
        window->getProjectManager().saveProjectAs ([&] (bool ok) { saved = ok; });
        ASSERT_TRUE (saved);
        song = window->getProjectManager().getProjectFile();
    }

    engine::AudioTrack* findTrack (const juce::String& name)
    {
        for (auto* t : projectEdit().getAudioTracks())
            if (t->getName() == name)
                return t;

        return nullptr;
    }

    /** Opens the saved song, arms Vox and records a second of a constant level from one second in; the file
        recorded. */
    juce::File recordASecond()
    {
        EXPECT_TRUE (window->getProjectManager().openProject (song).wasOk());
        settle();
        projectEdit().getTransport().ensureContextAllocated();
        context = projectEdit().getCurrentPlaybackContext();
        auto& recorder = window->getRecorder();
        recorder.showWarning = [this] (const juce::String& title, const juce::String&) { refusals.add (title); };
        recorder.setTrackArmed (*findTrack ("Vox"), true);
        feedConstant (0.5f);

        const auto recordings = song.getSiblingFile ("Recordings");
        const auto before = recordings.findChildFiles (juce::File::findFiles, false, "*.wav");
        projectEdit().getTransport().setPosition (1.0);
        recorder.startRecording();
        EXPECT_TRUE (projectEdit().getTransport().isRecording()) << refusals.joinIntoString (", ");
        runBlocks (blocksFor (1.0));

        for (const auto& file : recordings.findChildFiles (juce::File::findFiles, false, "*.wav"))
            if (!before.contains (file))
                return file;

        return {};
    }

    /** The saved project's take tracks and their clips' sources, as python's XML parser reads them. */
    juce::String takeTracksInFile() const
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for t in root.iter('TRACK'):
    if t.get('zellTakeOf'):
        print(t.get('name'), [c.get('source') for c in t.iter('AUDIOCLIP')])
)",
                                            {song.getFullPathName()}, output),
                   0)
            << output;
        return output.trim();
    }

    juce::File old, song;
};
} // namespace

TEST_F (KeptTakesTest, TheUnsavedQuestionFindsTheTakeKeptOnItsTakeTrack)
{
    struct Case
    {
        const char* name;
        int answer; // 1 Yes, 2 No, 0 Cancel
        bool continues, savedWithTheTake;
    };

    // Yes last: it saves the take into the song the other cases open.
    const Case cases[] = {
        {"Cancel stays in the project with the take", 0, false, false},
        {"No gives the project up and says where the take stays", 2, true, false},
        {"Yes saves the take", 1, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CollectingLogger log;
        const auto take = recordASecond();
        ASSERT_TRUE (take.existsAsFile());
        const auto asked = questions->asked;
        questions->answer = c.answer;
        bool continued = false;

        window->confirmDiscardThen ([&] { continued = true; });

        // The recording ended before the question, and its tidying did not wait: the take, which lies over the older
        // clip, is on a take track of its own.
        EXPECT_FALSE (projectEdit().getTransport().isRecording());
        EXPECT_EQ (questions->asked, asked + 1);
        EXPECT_TRUE (
            questions->lastMessage.startsWith ("This project has unsaved changes.\n\nSave before continuing?"));
        EXPECT_TRUE (questions->lastMessage.contains ("\"" + take.getFileName() + "\" in " +
                                                      take.getParentDirectory().getFullPathName()))
            << questions->lastMessage;
        EXPECT_EQ (continued, c.continues);
        EXPECT_TRUE (take.existsAsFile());

        auto* takeTrack = findTrack ("Vox (take 2)");
        ASSERT_NE (takeTrack, nullptr);
        ASSERT_EQ (takeTrack->getNumClips(), 1);
        auto* clip = dynamic_cast<engine::WaveAudioClip*> (takeTrack->getClips()[0]);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (projectEdit().resolveSource (clip->getSource()), take);
        EXPECT_NEAR (clip->getLength(), 1.0, 0.01);
        EXPECT_EQ (window->getProjectManager().isUnsaved(), !c.savedWithTheTake);

        EXPECT_EQ (takeTracksInFile(), c.savedWithTheTake ? "Vox (take 2) ['" + take.getFileName() + "']" : "");
        EXPECT_EQ (log.lines.contains ("Not saved. Your recording stays on disk, outside any project: \"" +
                                       take.getFileName() + "\" in " + take.getParentDirectory().getFullPathName() +
                                       "."),
                   c.answer == 2)
            << log.lines.joinIntoString ("\n");

        // The tidying the stop would have run later finds nothing more to do.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (AudioRecorder::finishDelayMs + 300);
        EXPECT_EQ (findTrack ("Vox (take 3)"), nullptr);
    }
}

// A quit signal writes the work to the recovery file before it asks, so a desktop that ends the program before the
// answer still leaves the take to be offered back.
TEST_F (KeptTakesTest, AQuitSignalPutsTheTakeInTheRecoveryFileBeforeAsking)
{
    const auto take = recordASecond();
    ASSERT_TRUE (take.existsAsFile());
    questions->answer = 0; // the question stays unanswered: the desktop ends the program first

    window->closeAfterQuitSignal();

    EXPECT_FALSE (projectEdit().getTransport().isRecording());
    EXPECT_EQ (questions->asked, 1);
    juce::String error;
    const auto recovered = engine::EditFileOperations::loadEditState (ProjectManager::recoveryFile(), error);
    ASSERT_TRUE (recovered.isValid()) << error;
    juce::StringArray sources;

    for (const auto& t : recovered)
        if (t.hasType (engine::IDs::TRACK) && t[engine::IDs::name] == "Vox (take 2)")
            for (const auto& clip : t)
                if (clip.hasType (engine::IDs::AUDIOCLIP))
                    sources.add (clip[engine::IDs::source].toString());

    EXPECT_EQ (sources, juce::StringArray (take.getFullPathName()));
}

// A crash while recording: the autosave holds the take as far as it went, and the recovered project plays all that
// its file holds by then.
TEST_F (KeptTakesTest, TheAutosaveKeepsATakeInProgressAndTheRecoveryPlaysAllOfIt)
{
    const auto take = recordASecond();
    ASSERT_TRUE (take.existsAsFile());
    ASSERT_TRUE (window->getProjectManager().writeRecoveryFile());

    juce::String error;
    const auto written = engine::EditFileOperations::loadEditState (ProjectManager::recoveryFile(), error);
    ASSERT_TRUE (written.isValid()) << error;
    EXPECT_EQ (written[zell::IDs::zellRecordingsFolder].toString(), take.getParentDirectory().getFullPathName());
    juce::ValueTree inProgress;

    for (const auto& t : written)
        if (t.hasType (engine::IDs::TRACK) && t[engine::IDs::name] == "Vox")
            for (const auto& clip : t)
                if (clip.hasProperty (zell::IDs::zellRecordingInProgress))
                    inProgress = clip;

    ASSERT_TRUE (inProgress.isValid()) << written.toXmlString();
    EXPECT_EQ (inProgress[engine::IDs::source].toString(), take.getFullPathName());
    EXPECT_DOUBLE_EQ ((double)inProgress[engine::IDs::start], 1.0);
    EXPECT_NEAR ((double)inProgress[engine::IDs::length], 1.0, 0.01);

    // The take goes on for two more seconds; then the program dies, and only the take's file outlives it.
    juce::MemoryBlock leftByTheCrash;
    ASSERT_TRUE (ProjectManager::recoveryFile().loadFileAsData (leftByTheCrash));
    runBlocks (blocksFor (2.0));
    projectEdit().getTransport().stop (false, false);
    window.reset();
    settle();
    ASSERT_TRUE (ProjectManager::recoveryFile().replaceWithData (leftByTheCrash.getData(), leftByTheCrash.getSize()));

    window = mainwindowtest::makeAnsweringWindow (engine, dialogs, questions);
    settle();
    ASSERT_EQ (dialogs->recoveryQuestions, 1);
    dialogs->recoveryAnswer (true);
    settle();

    auto* vox = findTrack ("Vox");
    ASSERT_NE (vox, nullptr);
    engine::WaveAudioClip* recovered = nullptr;

    for (auto* clip : vox->getClips())
        if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip); wave != nullptr && wave->getName() != "Old")
            recovered = wave;

    ASSERT_NE (recovered, nullptr);
    EXPECT_EQ (projectEdit().resolveSource (recovered->getSource()), take);
    EXPECT_DOUBLE_EQ (recovered->getStart(), 1.0);
    EXPECT_NEAR (recovered->getLength(),
                 engine::test::runTool ({"soxi", "-D", take.getFullPathName()}).getDoubleValue(), 1.0e-6);
    EXPECT_NEAR (recovered->getLength(), 3.0, 0.02);
    EXPECT_FALSE (recovered->state.hasProperty (zell::IDs::zellRecordingInProgress));
    EXPECT_FALSE (projectEdit().state.hasProperty (zell::IDs::zellRecordingsFolder));
    EXPECT_TRUE (window->getProjectManager().isUnsaved());
}
