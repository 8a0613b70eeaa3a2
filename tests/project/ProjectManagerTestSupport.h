#pragma once

#include "engine/EngineTestSupport.h"
#include "project/ProjectManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace projecttest
{
/** Answers the project manager's choosers and questions at once, as a test sets them, and notes what was asked.
    The recovery question stays open until the test answers it through recoveryAnswer. */
struct AnsweringDialogs : public ProjectManager::Dialogs
{
    juce::File fileToOpen, fileToSave; // {} dismisses the chooser
    bool replace = true;
    juce::Array<juce::File> replaceQuestions;
    int saveChoosers = 0;
    int recoveryQuestions = 0;
    juce::Component* recoveryParent = nullptr;
    std::function<void (bool)> recoveryAnswer;

    void chooseProjectToOpen (const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        onChosen (fileToOpen);
    }

    void chooseProjectToSave (const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        ++saveChoosers;
        onChosen (fileToSave);
    }

    void askToReplaceProject (const juce::File& existing, std::function<void (bool)> onAnswer) override
    {
        replaceQuestions.add (existing);
        onAnswer (replace);
    }

    void askToRecoverUnsavedWork (juce::Component* parent, const juce::String& message,
                                  std::function<void (bool)> onAnswer) override
    {
        ++recoveryQuestions;
        recoveryParent = parent;
        recoveryMessage = message;
        recoveryAnswer = std::move (onAnswer);
    }

    void showProblem (juce::Component*, const juce::String& title, const juce::String& message) override
    {
        problems.add (title + ": " + message);
    }

    juce::String recoveryMessage;
    juce::StringArray problems;
};

/** A headless engine, a project manager with answering dialogs and a new project, and a folder for the test. */
struct ProjectManagerFixture : public ::testing::Test
{
    ProjectManagerFixture()
    {
        auto answering = std::make_unique<AnsweringDialogs>();
        dialogs = answering.get();
        manager = std::make_unique<ProjectManager> (engine, std::move (answering));
        manager->onUnsavedChanged = [this] { ++unsavedCalls; };
        manager->newProject();
        settle();

        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getChildFile ("project-tests")
                   .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
        root.deleteRecursively();
        root.createDirectory();
    }

    ~ProjectManagerFixture() override
    {
        manager.reset();
        engine.getPluginDeleter().deleteAllNow();
        root.deleteRecursively();
    }

    /** Runs the message loop long enough for the steps a build posted. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    engine::Edit& edit() { return *manager->getEdit(); }

    /** Saves (or with asNew saves as) and returns whether the project manager reported the file written; the
        completion must have run. */
    bool save (bool asNew = false)
    {
        bool called = false, written = false;
        auto onDone = [&] (bool result)
        {
            called = true;
            written = result;
        };

        if (asNew)
            manager->saveProjectAs (onDone);
        else
            manager->saveProject (onDone);

        EXPECT_TRUE (called);
        return written;
    }

    /** A short sine made by sox; different frequencies give files of equal size and different bytes. */
    static void makeWav (const juce::File& file, int frequency)
    {
        file.getParentDirectory().createDirectory();
        juce::ChildProcess sox;
        ASSERT_TRUE (
            sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", file.getFullPathName(),
                                         "synth", "0.05", "sine", juce::String (frequency)}));
        sox.waitForProcessToFinish (20000);
        ASSERT_EQ (sox.getExitCode(), 0u) << sox.readAllProcessOutput();
        ASSERT_TRUE (file.existsAsFile());
    }

    /** Whether cmp finds the two files equal. */
    static bool cmpEqual (const juce::File& a, const juce::File& b)
    {
        juce::ChildProcess cmp;

        if (!cmp.start (juce::StringArray{"cmp", "-s", a.getFullPathName(), b.getFullPathName()}))
            return false;

        cmp.waitForProcessToFinish (20000);
        return cmp.getExitCode() == 0;
    }

    /** A wave clip on a new track playing the source string as given. */
    engine::WaveAudioClip& addWaveClip (const juce::String& source)
    {
        auto track = edit().insertNewAudioTrack ({nullptr, edit().getAudioTracks().getLast()});
        auto clip = track->insertWaveClip ("Clip", "placeholder.wav", {{0.0, 1.0}, 0.0});
        clip->setSource (source);
        return *clip;
    }

    static juce::StringArray sourcesOf (const engine::Edit& edit)
    {
        juce::StringArray sources;

        for (auto* clip : ProjectManager::getWaveClips (edit))
            sources.add (clip->getSource());

        return sources;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    AnsweringDialogs* dialogs = nullptr;
    std::unique_ptr<ProjectManager> manager;
    int unsavedCalls = 0;
    juce::File root;
};
} // namespace projecttest
