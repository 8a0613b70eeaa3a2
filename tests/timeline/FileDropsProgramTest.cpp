#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program opened on an empty project with a MIDI file beside it on its command line, then handed a WAV by
// a second start: the parts come in on tracks of their own with the SoundFont instrument, the song takes the file's
// tempo, the WAV is copied into the song's "ImportedAudio" and put on a new track, and Ctrl+S keeps it all.
namespace
{
using namespace programtest;

juce::String lastValue (const juce::File& log, const juce::String& key)
{
    juce::String found;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            found = line.fromFirstOccurrenceOf (key, false, false);

    return found;
}

using FileDropsProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (FileDropsProgramFixture, FilesFromOutsideLandOnTheTimelineAndAreSaved)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "drops");
    ASSERT_NE (project, juce::File());
    edit.deleteTrack (track.get());
    track = nullptr;
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto outside = screen.home.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    const auto song = outside.getChildFile ("song.mid"), take = outside.getChildFile ("take.wav");
    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack(); conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96)))
f.tracks.append(conductor)
for name, instrument, channel, pitch in (('Piano', 'Acoustic Grand', 0, 60), ('Drums', '', 9, 36)):
    t = mido.MidiTrack(); t.append(mido.MetaMessage('track_name', name=name))
    if instrument:
        t.append(mido.MetaMessage('instrument_name', name=instrument))
    for i in range(8):
        t.append(mido.Message('note_on', channel=channel, note=pitch, velocity=90, time=0 if i == 0 else 240))
        t.append(mido.Message('note_off', channel=channel, note=pitch, velocity=0, time=240))
    f.tracks.append(t)
f.save(sys.argv[1])
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", take.getFullPathName(),
                                          "synth", "2", "sine", "330", "vol", "0.3"},
                                         output),
               0)
        << output;

    // Report n comes once marker n is made.
    constexpr int reportsAtMost = 100;
    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    juce::StringArray steps;

    for (int n = 0; n < reportsAtMost; ++n)
        steps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline"});

    Program program (screen, {project.getFullPathName(), song.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("drops")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);

    int reports = 0;
    const auto rowsWhen = [&] (const std::function<bool (const juce::String&)>& check)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + 30000; reports < reportsAtMost;)
        {
            const auto n = reports++;
            marker (n).create();

            if (!waitFor ([&] { return log.loadFileAsString().contains ("Test step done: wait-for " +
                                                                         marker (n).getFullPathName()) &&
                                       lastValue (log, "Timeline clips: ").isNotEmpty(); },
                          20000))
                return juce::String();

            const auto rows = lastValue (log, "Timeline rows: ");

            if (check (rows) || juce::Time::getMillisecondCounter() > end)
                return rows;

            juce::Thread::sleep (200);
        }

        return juce::String();
    };

    const auto parts = rowsWhen ([] (const juce::String& rows) { return rows.contains ("Drums"); });
    EXPECT_TRUE (parts.contains ("Piano") && parts.contains ("Drums")) << log.loadFileAsString();

    // A second start hands the WAV over to the first and ends.
    {
        Program second (screen, {take.getFullPathName()}, screen.home.getChildFile ("second.log"));
        EXPECT_TRUE (second.process.waitForProcessToFinish (30000));
    }

    const auto copy = project.getSiblingFile ("ImportedAudio").getChildFile ("take.wav");
    EXPECT_TRUE (waitFor ([&] { return copy.existsAsFile(); }, 20000)) << "no copy in ImportedAudio";
    const auto withTake = rowsWhen ([] (const juce::String& rows) { return rows.contains ("Track 3"); });
    EXPECT_TRUE (withTake.contains ("Track 3")) << log.loadFileAsString();

    const auto picture = screen.home.getChildFile ("zellbox-file-drops.png");
    EXPECT_TRUE (shootWindow (screen, id, picture).isValid());
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();

    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
out = ['tempo %.1f' % float(edit.find('TEMPOSEQUENCE/TEMPO').get('bpm'))]
for track in edit.iter('TRACK'):
    plugins = [p.get('type') for p in track.findall('PLUGIN')]
    clips = [(c.tag, c.get('name'), c.get('source', '')) for c in track if c.tag in ('MIDICLIP', 'AUDIOCLIP')]
    out.append('%s %s %s' % (track.get('name'), plugins[0] if plugins else '-',
                             ','.join('%s:%s:%s' % (t, n, 'ImportedAudio' in s) for t, n, s in clips)))
print('\n'.join(out))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "tempo 96.0\nPiano soundFont MIDICLIP:Acoustic Grand:False\n"
                              "Drums soundFont MIDICLIP:song:False\nTrack 3 volume AUDIOCLIP:take:True")
        << output;
}
