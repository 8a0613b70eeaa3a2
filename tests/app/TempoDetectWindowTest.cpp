/*
 * Runs a tempo detection on a generated click track and checks the window shown meanwhile, the
 * tempo found and the undo. The detection call holds up the test until it ends, so a timer object
 * made beforehand looks for the window from inside the modal loop and saves its picture for the
 * checks that follow.
 */
#include "app/EngineBehaviours.h"
#include "app/UiTestSupport.h"
#include "engine/EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Looks for the "Working..." window while the modal loop runs, and pictures it once. */
struct WorkingWindowWatch : private juce::Timer
{
    explicit WorkingWindowWatch (const juce::File& pictureFile)
        : picture (pictureFile)
    {
        startTimer (20);
    }

    void timerCallback() override
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));

            if (window == nullptr || window->getName() != "Working..." || !window->isShowing())
                continue;

            // One picture is enough, and it is taken at once because the window may be gone by the
            // next tick.
            stopTimer();
            seen = true;
            const auto image = window->createComponentSnapshot (window->getLocalBounds());
            juce::FileOutputStream out (picture);
            juce::PNGImageFormat().writeImageToStream (image, out);

            if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
                picture.copyFileTo (juce::File (keep).getChildFile (picture.getFileName()));
        }
    }

    juce::File picture;
    bool seen = false;
};

// Detecting a clip's tempo on the message thread runs behind the program's "Working..." window, and is undone in
// one step.
TEST (TempoDetectWindow, TheDetectionRunsBehindTheWorkingWindow)
{
    UITEST_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine (nullptr, std::make_unique<zell::ZellUIBehaviour>(),
                           std::make_unique<engine::test::HeadlessBehaviour>());

    const auto folder = juce::File::createTempFile ("tempo-window");
    folder.createDirectory();
    const auto clicks = folder.getChildFile ("clicks.wav");
    // Each click is 0.02 s of noise and 0.58 s of silence, so a beat lasts 0.6 s: 60 / 0.6 gives
    // the 100 BPM expected below. With 399 repeats there are 400 clicks, or 240 s.
    juce::String output;
    // Four minutes, so the search lasts long enough to see.
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "44100", "-c", "2", clicks.getFullPathName(), "synth",
                                          "0.02", "whitenoise", "vol", "0.7", "pad", "0", "0.58", "repeat", "399"},
                                         output),
               0)
        << output;

    {
        // The edit lives only in this block, so it is gone before the plugin deleter is emptied
        // and the folder with its audio file is deleted.
        juce::String error;
        auto edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);
        ASSERT_NE (edit, nullptr) << error;
        auto track = edit->insertNewAudioTrack ({});
        auto clip = track->insertWaveClip ("Clicks", clicks.getFullPathName(), {{0.0, 60.0}, 0.0});
        // Closes the transaction that holds the track and clip insertions, so the single undo()
        // below takes back the detection alone and the clip is still there to ask for its tempo.
        edit->getUndoManager().beginNewTransaction();

        WorkingWindowWatch watch (folder.getChildFile ("working-window.png"));
        ASSERT_TRUE (clip->performTempoDetect());
        EXPECT_TRUE (watch.seen) << "no \"Working...\" window came up";
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (watch.picture).isValid());
        EXPECT_NEAR (clip->getLoopInfo().getBpm(), 100.0, 0.5);

        edit->getUndoManager().undo();
        EXPECT_EQ (clip->getLoopInfo().getBpm(), 0.0);
    }

    engine.getPluginDeleter().deleteAllNow();
    folder.deleteRecursively();
}
} // namespace
