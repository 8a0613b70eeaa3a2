#pragma once

#include "../app/UiTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "ProjectManagerTestSupport.h"

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/playback/TransportControl.h"
#include "project/MainWindow.h"
#include "project/MainWindowRules.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"
#include "timeline/KeyChanges.h"

#include "CollectingLogger.h"
#include "../platform/X11TestDisplay.h"

namespace mainwindowtest
{
/** Answers the window's Unsaved changes box as a test sets it, and notes the problems shown. */
struct AnsweringQuestions : public MainWindow::Questions
{
    int answer = 0;
    int asked = 0;
    juce::String lastMessage;
    juce::StringArray problems;

    void askToSaveChanges (juce::Component*, const juce::String& message, std::function<void (int)> onAnswer) override
    {
        ++asked;
        lastMessage = message;
        onAnswer (answer);
    }

    void showProblem (juce::Component*, const juce::String& title, const juce::String& message) override
    {
        problems.add (title + ": " + message);
    }

    void askExampleChoice (juce::Component*, const juce::String& name, const juce::File&,
                           std::function<void (int)> onAnswer) override
    {
        exampleQuestions.add (name);
        onAnswer (exampleAnswer);
    }

    void askAboutTurnedOffPlugins (juce::Component*, const juce::String& message, int,
                                   std::function<void (bool)> onAnswer) override
    {
        turnedOffMessages.add (message);
        onAnswer (turnOnAgain);
    }

    void tellOf (const juce::String& title, const juce::String& message) override
    {
        notices.add (title + ": " + message);
    }

    /** Answers the band send's questions in turn from buttonAnswers, then as Escape does; with holdButtonAnswers,
        keeps the answers for the test to give. */
    void askWithButtons (juce::Component*, const zell::ButtonQuestion& question,
                         std::function<void (int)> onAnswer) override
    {
        buttonQuestions.push_back (question);

        if (holdButtonAnswers)
        {
            heldButtonAnswers.push_back (std::move (onAnswer));
            return;
        }

        const auto answer = buttonAnswers.empty() ? question.escapeAnswer : buttonAnswers.front();

        if (!buttonAnswers.empty())
            buttonAnswers.erase (buttonAnswers.begin());

        onAnswer (answer);
    }

    std::vector<zell::ButtonQuestion> buttonQuestions;
    std::vector<int> buttonAnswers;
    bool holdButtonAnswers = false;
    std::vector<std::function<void (int)>> heldButtonAnswers;
    int exampleAnswer = 0;
    juce::StringArray exampleQuestions, notices;
    bool turnOnAgain = false;
    juce::StringArray turnedOffMessages;
};

/** The Riffmill panel as the window sees it: one song of JSON text. */
struct TestSketchPanel : public RiffmillSketchPanel
{
    juce::String shown;
    int freshSongs = 0, sketchSaves = 0;

    void loadSketchJson (const juce::String& json) override { shown = json; }
    void startFreshForProject() override
    {
        ++freshSongs;
        shown = songJson ("fresh", {});
    }
    void saveSketch() override { ++sketchSaves; }
    juce::String sketchToJson() const override { return shown; }

    /** A song named name whose first feature track plays audio. */
    static juce::String songJson (const juce::String& name, const juce::String& audio)
    {
        riffmill::Song song;
        song.chart = name;
        song.features[0].audio = audio;
        return juce::JSON::toString (riffmill::songToVar (song), true);
    }
};

using ::CollectingLogger;

/** The settings file's values, as python's XML parser reads them: name=value lines for the keys asked. */
inline juce::StringArray storedSettings (const juce::StringArray& keys)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
values = {v.get('name'): v.get('val') for v in ET.parse(sys.argv[1]).getroot().iter('VALUE')}
for key in sys.argv[2:]:
    print(key + '=' + values.get(key, '<none>'))
)",
                                        [&]
                                        {
                                            juce::StringArray args (zell::settings::settingsFile().getFullPathName());
                                            args.addArray (keys);
                                            return args;
                                        }(),
                                        output),
               0)
        << output;
    return juce::StringArray::fromLines (output.trim());
}

/** A window on the engine whose choosers and questions answer as the test sets them, reached through dialogs and
    questions. */
inline std::unique_ptr<MainWindow> makeAnsweringWindow (engine::Engine& engine, projecttest::AnsweringDialogs*& dialogs,
                                                        AnsweringQuestions*& questions)
{
    auto answering = std::make_unique<projecttest::AnsweringDialogs>();
    dialogs = answering.get();
    auto asking = std::make_unique<AnsweringQuestions>();
    questions = asking.get();
    return std::make_unique<MainWindow> ("Zellbox 1.0.11", engine, std::move (answering), std::move (asking));
}

/** A window on a headless engine with answering choosers and questions, and a folder for the test. Settings the
    tests change go back to their defaults. */
struct MainWindowFixture : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();

        for (const auto* key : {"clickOn", "countInBars"})
            zell::settings::setString (key, {});

        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-main-window", {}, false);
        ASSERT_TRUE (root.createDirectory());
        makeWindow();
    }

    void TearDown() override
    {
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();
        root.deleteRecursively();
        zell::settings::setString ("clickOn", {});
        zell::settings::setString ("countInBars", {});
    }

    void makeWindow()
    {
        window.reset();
        window = makeAnsweringWindow (engine, dialogs, questions);
        settle();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    ProjectManager& manager() { return window->getProjectManager(); }
    engine::Edit& edit() { return *manager().getEdit(); }

    /** Makes the project unsaved by a change the rule counts. */
    void touch() { edit().state.setProperty ("zellTestValue", juce::Random().nextInt(), nullptr); }

    /** Saves the open project as root/name/name.zellbox and returns that file. */
    juce::File saveAs (const juce::String& name)
    {
        dialogs->fileToSave = root.getChildFile (name + ".zellbox");
        bool written = false;
        manager().saveProjectAs ([&] (bool ok) { written = ok; });
        EXPECT_TRUE (written);
        return manager().getProjectFile();
    }

    /** A saved project whose edit keeps sketch (none when empty). */
    juce::File makeProject (const juce::String& name, const juce::String& sketch)
    {
        manager().newProject();
        settle();

        if (sketch.isNotEmpty())
            edit().state.setProperty (mainwindow::sketchKey, sketch, nullptr);

        return saveAs (name);
    }

    /** The project file's "rmSketch", read by Python's XML parser; "<none>" when the root has no such attribute. */
    static juce::String sketchInFile (const juce::File& file)
    {
        juce::ChildProcess python;
        const auto script = "import sys, xml.etree.ElementTree as t\n"
                            "print(t.parse(sys.argv[1]).getroot().get('rmSketch', '<none>'), end='')";
        EXPECT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName()}));
        const auto out = python.readAllProcessOutput();
        python.waitForProcessToFinish (20000);
        EXPECT_EQ (python.getExitCode(), 0u) << out;
        return out;
    }

    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    projecttest::AnsweringDialogs* dialogs = nullptr;
    AnsweringQuestions* questions = nullptr;
    std::unique_ptr<MainWindow> window;
    juce::File root;
};
} // namespace mainwindowtest
