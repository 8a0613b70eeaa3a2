#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"

#include <unistd.h>

// The real program opened on a song of five long recordings whose waveforms were never read: while their thumbnails
// build, the box over the rows counts how many are ready, and once all are it is gone.
namespace
{
using namespace programtest;
using TimelineAnalysisProgramFixture = cliptest::ClipFixture;

/** Whether the analysis box shows anywhere in a screenshot: the accent line of its top edge, at least 250 pixels
    long, dark just inside it, with the accent start of its progress bar 36 pixels below its left end. Found without
   knowing where the window lies, so the screenshots can begin before the window has its final place. */
bool analysisBoxIn (const juce::Image& shot)
{
    if (!shot.isValid())
        return false;

    const juce::Colour accent (0xff1abc9c);
    const juce::Image::BitmapData pixels (shot, juce::Image::BitmapData::readOnly);
    const auto nearAccent = [&] (int x, int y)
    { return cliptest::distance (pixels.getPixelColour (x, y), accent) < 60; };

    for (int y = 0; y + 40 < shot.getHeight(); ++y)
        for (int x = 0, run = 0; x < shot.getWidth(); ++x)
        {
            run = nearAccent (x, y) ? run + 1 : 0;

            // Inside the outline the box is dark (black over whatever it covers), which tells it from a clip of a
            // teal track.
            const auto inside = pixels.getPixelColour (x - run + 20, y + 8);

            if (run >= 250 && inside.getBrightness() < 0.5f && !nearAccent (x - run + 20, y + 8) &&
                nearAccent (x - run + 20, y + 36))
                return true;
        }

    return false;
}
} // namespace

TEST_F (TimelineAnalysisProgramFixture, TheAnalysisBoxCountsWhileWaveformsBuildAndThenGoes)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "analysis");
    ASSERT_NE (project, juce::File());

    // Five tracks, each with a 30-minute sox-made recording over its first 20 s. A WAV's waveform is read far
    // too fast (30 minutes in well under half a second) to see the box that waits 300 ms, so these are FLAC, which
    // takes a second or two to decode; the five names are hard links to one file, which costs its disk space once.
    const auto source = project.getSiblingFile ("long.flac");
    {
        juce::ChildProcess sox;
        ASSERT_TRUE (
            sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", source.getFullPathName(),
                                         "synth", "1800", "sine", "220", "vol", "0.5"}));
        sox.waitForProcessToFinish (120000);
        ASSERT_GT (source.getSize(), 1000000) << source.getFullPathName();
    }

    engine::AudioTrack* previous = nullptr;
    juce::Array<juce::File> takes;

    for (int i = 1; i <= 5; ++i)
    {
        auto* t = previous == nullptr ? track.get() : edit.insertNewAudioTrack ({nullptr, previous}).get();
        t->setName ("Take " + juce::String (i));
        previous = t;
        const auto take = project.getSiblingFile ("take" + juce::String (i) + ".flac");
        takes.add (take);
        ASSERT_EQ (::link (source.getFullPathName().toRawUTF8(), take.getFullPathName().toRawUTF8()), 0);
        ASSERT_NE (t->insertWaveClip (t->getName(), take.getFullPathName(), {{0.0, 20.0}, 0.0}), nullptr);
    }

    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (project.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.thumb").size(), 0);

    // The waveforms are being read by the time the window shows: the screenshots begin at once.
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log);

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^analysis  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();

    const auto shotFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("zellbox-analysis-" + juce::String (getpid()) + ".png");
    const auto shoot = [&] (const char* keptAs)
    {
        screen.x ({"import", "-window", "root", shotFile.getFullPathName()});
        auto image = juce::ImageFileFormat::loadFrom (shotFile);

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            shotFile.copyFileTo (juce::File (keep).getChildFile (juce::String ("zellbox-") + keptAs + ".png"));

        return image;
    };

    // The shot kept is the one that found the box.
    ASSERT_TRUE (waitFor ([&] { return analysisBoxIn (shoot ("analysis-box")); }, 20000))
        << "the box never showed; " << log.loadFileAsString();

    // Once every thumbnail is complete (each stored as a ".thumb" file) the box goes.
    const auto thumbs = [&] { return screen.home.findChildFiles (juce::File::findFiles, true, "*.thumb").size(); };
    EXPECT_TRUE (waitFor ([&] { return thumbs() == 5; }, 120000)) << thumbs() << " thumbnails";
    EXPECT_TRUE (waitFor ([&] { return !analysisBoxIn (shoot ("analysis-box-gone")); }, 10000)) << "the box stays";
    shotFile.deleteFile();

    program.process.kill();

    for (const auto& take : takes)
        take.deleteFile();

    source.deleteFile();
}
