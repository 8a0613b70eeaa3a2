#include "SongOnDisplayFixture.h"

#include "engine/Identifiers.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"

#include <sys/stat.h>

// The real program on an X server of its own opens a project from its command line and shows its clips in their
// rows; the waveform files it writes beside the project carry the names an outside hash gives.
namespace
{
bool sox (const juce::StringArray& arguments)
{
    juce::StringArray command{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16"};
    command.addArray (arguments);
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += cliptest::distance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;

    return count;
}

/** The row with the most pixels near a colour, from its first such pixel to its last, one pixel high. Runs
    shorter than 8 pixels are left out: the track's colour bar at the header's left edge is 4 wide. */
juce::Rectangle<int> widestRow (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> best;
    int bestCount = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        int count = 0, first = -1, last = -1, run = 0;

        for (int x = 0; x <= image.getWidth(); ++x)
        {
            if (x < image.getWidth() && cliptest::distance (image.getPixelAt (x, y), colour) <= 12)
            {
                ++run;
                continue;
            }

            if (run >= 8)
            {
                count += run;
                first = first < 0 ? x - run : first;
                last = x - 1;
            }

            run = 0;
        }

        if (count > bestCount)
        {
            bestCount = count;
            best = {first, y, last - first + 1, 1};
        }
    }

    return best;
}

using ClipsProgramFixture = programtest::SongOnDisplayFixture;
} // namespace

TEST_F (ClipsProgramFixture, TheProgramShowsEachKindOfClipInItsRow)
{
    const auto project = songFile ("clips.zellbox");
    ASSERT_NE (project, juce::File());
    // Where the program keeps a song's recordings; the program's edit lives there too.
    const auto recordings = project.getParentDirectory().getChildFile ("Recordings");
    ASSERT_TRUE (recordings.createDirectory());
    const auto audio = [&] (const char* name) { return recordings.getChildFile (name); };
    ASSERT_TRUE (sox ({audio ("fades.wav").getFullPathName(), "synth", "6", "sine", "220", "tremolo", "2", "90"}));
    ASSERT_TRUE (
        sox ({audio ("reverse.wav").getFullPathName(), "synth", "3", "sine", "330", "fade", "t", "0", "0", "3"}));
    ASSERT_TRUE (sox (
        {audio ("warp.wav").getFullPathName(), "synth", "4", "square", "110", "tremolo", "1", "100", "gain", "-12"}));
    ASSERT_TRUE (sox ({audio ("take-1.wav").getFullPathName(), "synth", "3", "sine", "440", "gain", "-6"}));
    ASSERT_TRUE (sox ({audio ("take-2.wav").getFullPathName(), "synth", "3", "sine", "550", "gain", "-6"}));

    const juce::uint32 colours[] = {0xffe74c3c, 0xff3498db, 0xff9b59b6, 0xff2ecc71, 0xfff1c40f};
    juce::Array<engine::AudioTrack*> tracks{track.get()};
    for (int i = 1; i < 5; ++i)
        tracks.add (edit.insertNewAudioTrack ({nullptr, tracks.getLast()}).get());
    for (int i = 0; i < 5; ++i)
        tracks[i]->setColour (juce::Colour (colours[i]));

    auto fades = tracks[0]->insertWaveClip ("Fades and gain", audio ("fades.wav").getFullPathName(), {{1.0, 7.0}});
    fades->setFadeIn (1.5);
    fades->setFadeOut (2.0);
    fades->setGainDB (-6.0f);
    tracks[1]->insertWaveClip ("Reversed", audio ("reverse.wav").getFullPathName(), {{0.5, 3.5}})->setIsReversed (true);
    auto warped = tracks[2]->insertWaveClip ("Warped", audio ("warp.wav").getFullPathName(), {{2.0, 6.0}});
    cliptest::addWarpMarkers (*warped, {{0.0, 0.0}, {1.0, 1.6}, {2.0, 2.4}, {4.0, 4.0}});
    auto midi = tracks[3]->insertMIDIClip ({1.0, 5.0}, "Riff");
    for (int i = 0; i < 8; ++i)
        midi->getSequence().addNote (60 + (i * 5) % 12, i * 1.0, 0.75, 100, 0, nullptr);
    auto takes = tracks[4]->insertWaveClip ("Takes", audio ("take-1.wav").getFullPathName(), {{0.0, 3.0}});
    juce::ValueTree takeList (engine::IDs::TAKES);
    for (const auto* name : {"take-1.wav", "take-2.wav"})
        takeList.appendChild (
            juce::ValueTree (engine::IDs::TAKE)
                .setProperty (engine::IDs::source, takes->getSource().replace ("take-1.wav", name), nullptr),
            nullptr);
    takes->state.appendChild (takeList, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    programtest::ProgramOnDisplay program (screen, home, project);
    const auto& log = program.log;
    ASSERT_TRUE (program.started);

    // Every audio file's waveform is written beside the edit under the name the outside hash gives.
    const auto waveCache = recordings.getChildFile ("WaveCache");
    auto expected =
        waveformtest::pythonThumbNames ({audio ("fades.wav").getFullPathName(), audio ("reverse.wav").getFullPathName(),
                                         audio ("warp.wav").getFullPathName(), audio ("take-1.wav").getFullPathName()},
                                        folder.getChildFile ("paths.txt"));
    expected.sort (false);
    juce::StringArray written;
    const auto allWritten = [&]
    {
        written.clear();
        for (const auto& file : waveCache.findChildFiles (juce::File::findFiles, false, "*"))
            written.add (file.getFileName());
        written.sort (false);
        return written == expected;
    };
    EXPECT_TRUE (waveformtest::pumpUntil (allWritten, 30000))
        << written.joinIntoString (" ") << " / " << expected.joinIntoString (" ") << "\n"
        << log.loadFileAsString();

    // Each row shows its clip: the strip in its track's colour spans the clip's length at 100 px a second, from
    // one time origin, one 100-pixel row under the other; the takes badge and fade handles show.
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-clips.png");
    const double starts[] = {1.0, 0.5, 2.0, 1.0, 0.0}, lengths[] = {6.0, 3.0, 4.0, 4.0, 3.0};
    juce::Array<juce::Rectangle<int>> strips;
    juce::Image image;
    const auto shows = [&]
    {
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        image = juce::ImageFileFormat::loadFrom (shot);
        strips.clear();

        if (!image.isValid())
            return false;

        for (const auto colour : colours)
            strips.add (widestRow (image, juce::Colour (colour)));

        for (int i = 0; i < 5; ++i)
            if ((i < 4 &&
                 std::abs (strips[i].getWidth() - (lengths[i] * 100 - 4)) > 3) || // the takes badge cuts the last
                std::abs (strips[i].getX() - strips[4].getX() - starts[i] * 100) > 2 ||
                std::abs (strips[i].getY() - strips[0].getY() - i * 100) > 1)
                return false;

        return pixelsNear (image, juce::Colour (0xff1abc9c), 8) > 150 &&
               pixelsNear (image, juce::Colours::yellow, 8) > 150;
    };
    EXPECT_TRUE (waveformtest::pumpUntil (shows, 20000)) << shot.getFullPathName();

    // The waveforms came from the thumbnails: the body under the "Fades and gain" strip is not flat.
    if (strips.size() == 5)
    {
        const auto& strip = strips[0];
        EXPECT_GT (cliptest::inkIn (image, {strip.getX() + 200, strip.getY() + 10, 200, 80}), 2000);
    }

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));
}

// A clip whose source is a pipe that nothing writes to: the project opens from the command line, the window shows,
// the log names the source as missing once, and the program still ends at once on Ctrl+C.
TEST_F (ClipsProgramFixture, AClipOfAPipeOpensAsAMissingSourceAndTheProgramStaysResponsive)
{
    const auto project = songFile ("piped.zellbox");
    ASSERT_NE (project, juce::File());
    const auto pipe = project.getParentDirectory().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_NE (track->insertWaveClip ("Pipe", pipe.getFullPathName(), {{1.0, 5.0}}), nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    programtest::ProgramOnDisplay program (screen, home, project);
    ASSERT_TRUE (program.started);
    const auto& log = program.log;
    const auto window = screen.waitForWindow ("^piped  -  Zellbox [0-9.]+$");
    ASSERT_TRUE (window.isNotEmpty()) << log.loadFileAsString();

    const auto named = "Missing audio source " + pipe.getFullPathName() + ": it is a pipe, not a regular file.";
    EXPECT_TRUE (waveformtest::pumpUntil ([&] { return log.loadFileAsString().contains (named); }, 10000))
        << log.loadFileAsString();

    ::kill (screen.x ({"xdotool", "getwindowpid", window}).trim().getIntValue(), SIGINT);
    EXPECT_TRUE (program.waitForProcessToFinish (5000)) << "the program did not end on Ctrl+C\n"
                                                        << log.loadFileAsString();
    EXPECT_EQ (program.getExitCode(), 0u);
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    EXPECT_EQ (std::count (lines.begin(), lines.end(), named), 1) << lines.joinIntoString ("\n");
}
