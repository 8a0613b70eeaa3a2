// zellbox-riffmill timing SKETCH.json [PART]: what the Riffmill panel's Play hands the band for a sketch file (the
// whole song, or the first section named PART alone): the render's summary line, the bar times in seconds, one line
// "START END ROW CHORD" per chord as the playhead lights them, and with PART the bars before it as "offset: N".

#include "SketchArgument.h"
#include "platform/WholeFileReader.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/PreviewTiming.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
constexpr const char* usage = "usage: zellbox-riffmill timing SKETCH.json [PART]";

int fail (const juce::String& message)
{
    std::cerr << "zellbox-riffmill: " << message << std::endl;
    return 1;
}

juce::String seconds (double value)
{
    return juce::String (value, 6);
}

int printTiming (const juce::File& sketch, const juce::String& part, bool partGiven)
{
    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    const auto preview = riffmill::songForPreview (song, part);

    if (partGiven && preview.wholeSong)
        return fail ("the sketch has no section named \"" + part + "\"; give a section name exactly as shown.");

    const auto bed = riffmill::renderSong (preview.song);

    if (bed.trackCount == 0)
        return fail ("the song renders no band (no unmuted section with chords, or every lane is off).");

    const auto timing = riffmill::previewTiming (preview);
    std::cout << bed.summary << "\n";

    juce::String bars ("bars:");

    for (const auto time : timing.barTimes)
        bars << " " << seconds (time);

    std::cout << bars << "\n";

    for (const auto& entry : timing.chords)
        std::cout << seconds (entry.start) << " " << seconds (entry.end) << " " << entry.row << " " << entry.chord
                  << "\n";

    if (partGiven)
        std::cout << "offset: " << preview.song.barOffset << "\n";

    std::cout << std::flush;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || juce::String::fromUTF8 (argv[1]) != "timing")
        return fail (usage);

    if (argc < 3 || argc > 4)
        return fail (usage);

    const auto part = argc == 4 ? juce::String::fromUTF8 (argv[3]) : juce::String();

    if (argc == 4 && part.isEmpty())
        return fail ("PART is empty; give a section name, or leave it out for the whole song.");

    return printTiming (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])), part,
                        argc == 4);
}
