#include "BandSendTestSupport.h"
#include "MainWindowRiffmillFixture.h"
#include "MainWindowTestSupport.h"

#include "engine/playback/TransportControl.h"
#include "riffmill/ui/RiffmillNativePanel.h"

// From the Riffmill panel's send to the placing step, with the questions answered as a user would: which questions
// a send asks, and which send mode and key choice each answer hands on. The placing itself is only noted here.
namespace
{
using namespace bandsendtest;

/** The main window with its placing step noted rather than done: "mode/key" per band placed. */
struct NotingWindow : public MainWindow
{
    NotingWindow (engine::Engine& engineToUse, std::unique_ptr<Questions> asking, juce::StringArray& placedInto)
        : MainWindow ("Zellbox 1.0.11", engineToUse, std::make_unique<projecttest::AnsweringDialogs>(),
                      std::move (asking))
        , placed (placedInto)
    {
    }

    void placeBandInProject (const riffmill::Bed&, int sendMode, int keyChoice) override
    {
        placed.add (juce::String (sendMode) + "/" + juce::String (keyChoice));
    }

    juce::StringArray& placed;
};

struct MainWindowBandSendTest : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        auto asking = std::make_unique<mainwindowtest::AnsweringQuestions>();
        questions = asking.get();
        window = std::make_unique<NotingWindow> (engine, std::move (asking), placed);
        window->getDockingRoot().getTransportBar().onOpenRiffmill();
        settle();
    }

    void TearDown() override
    {
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();
        zell::settings::settingsFile().deleteFile();
    }

    static void settle (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    engine::Edit& edit() { return *window->getProjectManager().getEdit(); }

    /** The titles of the questions asked since the last call. */
    juce::String questionsAsked()
    {
        juce::StringArray titles;

        for (const auto& question : questions->buttonQuestions)
            titles.add (question.title);

        questions->buttonQuestions.clear();
        return titles.joinIntoString (", ");
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    mainwindowtest::AnsweringQuestions* questions = nullptr;
    juce::StringArray placed;
    std::unique_ptr<NotingWindow> window;
};
} // namespace

TEST_F (MainWindowBandSendTest, EachAnswerHandsOnTheSendModeAndKeyChoiceItStandsFor)
{
    // The song as a case needs it: an earlier Bass over bars 1 to 4 (0 s to 8 s at 120 BPM), a chosen key of C, a
    // piano part with notes to move.
    enum Song
    {
        earlierBass = 1,
        keyOfC = 2,
        pianoPart = 4
    };

    struct Case
    {
        const char* what;
        int song;
        std::vector<Part> parts;
        juce::String key;
        bool oneSection;
        std::vector<int> answers; // Escape once they run out
        juce::String asked, placed;
    };

    const std::vector<Part> bassOverBar3{{"Bass (Acoustic Bass)", 8.0, 16.0}};
    const std::vector<Part> bassAfter{{"Bass (Acoustic Bass)", 40.0, 44.0}};
    const Case cases[] = {
        {"the first send asks nothing", 0, bassOverBar3, "C", false, {}, "", "0/0"},
        {"replace it", earlierBass, bassOverBar3, "C", false, {1}, "Send to Zellbox", "1/0"},
        {"new tracks", earlierBass, bassOverBar3, "C", false, {3}, "Send to Zellbox", "0/0"},
        {"cancel", earlierBass, bassOverBar3, "C", false, {}, "Send to Zellbox", ""},
        {"add to it where nothing plays", earlierBass, bassAfter, "C", false, {2}, "Send to Zellbox", "2/0"},
        {"add on top",
         earlierBass,
         bassOverBar3,
         "C",
         false,
         {2, 2},
         "Send to Zellbox, Add on top of what's there?",
         "2/0"},
        {"rather replace it",
         earlierBass,
         bassOverBar3,
         "C",
         false,
         {2, 1},
         "Send to Zellbox, Add on top of what's there?",
         "1/0"},
        {"not on top", earlierBass, bassOverBar3, "C", false, {2}, "Send to Zellbox, Add on top of what's there?", ""},
        {"a whole song in D follows at once", keyOfC, bassAfter, "D", false, {}, "", "0/1"},
        {"with a piano part it asks, and Escape leaves it",
         keyOfC | pianoPart,
         bassAfter,
         "D",
         false,
         {},
         "Song key",
         "0/1"},
        {"move them", keyOfC | pianoPart, bassAfter, "D", false, {2}, "Song key", "0/2"},
        {"a replaced band in D asks about the piano",
         earlierBass | keyOfC | pianoPart,
         bassAfter,
         "D",
         false,
         {1, 2},
         "Send to Zellbox, Song key",
         "1/2"},
        {"one section added, Escape leaves the key",
         earlierBass | keyOfC,
         bassAfter,
         "D",
         true,
         {2},
         "Send to Zellbox, Song key",
         "2/0"},
        {"new tracks beside the band, key only",
         earlierBass | keyOfC | pianoPart,
         bassAfter,
         "D",
         false,
         {3, 1},
         "Send to Zellbox, Song key",
         "0/1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        window->getProjectManager().newProject();
        edit().tempoSequence.getTempo (0)->setBpm (120.0);

        if (c.song & earlierBass)
            addMidiClip (addTrack (edit(), "Bass (Fingered)", "lane 1"), 0.0, 8.0, {40});

        if (c.song & keyOfC)
            chooseSongKey (edit(), 60);

        if (c.song & pianoPart)
            addMidiClip (addTrack (edit(), "Piano"), 0.0, 4.0, {60, 64});

        auto bed = bedOf (c.parts, c.key);
        bed.oneSection = c.oneSection;
        questions->buttonAnswers = c.answers;
        placed.clear();
        questionsAsked();

        window->askHowToSendBand (bed);
        EXPECT_EQ (questionsAsked(), c.asked);
        EXPECT_EQ (placed.joinIntoString (" "), c.placed);
    }
}

// The panel's send goes through the message loop, and a band of no tracks never gets there.
TEST_F (MainWindowBandSendTest, ThePanelsSendPostsACopyAndDropsABandOfNoTracks)
{
    auto* panel = window->getRiffmillBinder().getPanel();
    ASSERT_NE (panel, nullptr);
    addMidiClip (addTrack (edit(), "Bass (Fingered)", "lane 1"), 0.0, 8.0, {40});
    questions->buttonAnswers = {1};

    auto empty = bedOf ({});
    empty.trackCount = 0;
    panel->onSendBed (empty);
    settle();
    EXPECT_EQ (questionsAsked(), "");
    EXPECT_TRUE (placed.isEmpty());

    panel->onSendBed (bedOf ({{"Bass (Acoustic Bass)", 0.0, 4.0}}));
    EXPECT_TRUE (placed.isEmpty()) << "not inside the panel's call";
    settle();
    EXPECT_EQ (questionsAsked(), "Send to Zellbox");
    EXPECT_EQ (placed.joinIntoString (" "), "1/0");
}

// An answer given once the project is another, or the window gone: the send goes on into the project open then,
// or does nothing.
TEST_F (MainWindowBandSendTest, AnAnswerAfterTheProjectOrTheWindowWentFindsWhatIsThereThen)
{
    addMidiClip (addTrack (edit(), "Bass (Fingered)", "lane 1"), 0.0, 8.0, {40});
    questions->holdButtonAnswers = true;
    window->askHowToSendBand (bedOf ({{"Bass (Acoustic Bass)", 0.0, 16.0}}));
    window->askHowToSendBand (bedOf ({{"Bass (Acoustic Bass)", 0.0, 16.0}}));
    ASSERT_EQ (questions->heldButtonAnswers.size(), 2u);
    const auto answers = questions->heldButtonAnswers;

    // Add to it, in a new project with no band to play on top of: no warning.
    window->getProjectManager().newProject();
    answers[0](2);
    EXPECT_EQ (questionsAsked(), "Send to Zellbox, Send to Zellbox");
    EXPECT_EQ (placed.joinIntoString (" "), "2/0");

    window.reset();
    answers[1](1);
    EXPECT_EQ (placed.joinIntoString (" "), "2/0");
}
