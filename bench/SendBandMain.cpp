// zellbox-send-band SKETCH.json PROJECT.zellbox OUT.zellbox [--mode 0|1|2] [--key 0|1|2] [--at SECONDS]: renders a
// sketch's song as the Riffmill panel does for "Send to Zellbox", places the band into the project as the main
// window does (with the default band rig; mode 0 new tracks, 1 replace the earlier band, 2 add to it; key 0 leaves a
// chosen song key alone, 1 moves the key track to the sketch's key, 2 moves the other MIDI parts with it; at the
// given time, 0 by default), saves the result as OUT, and prints a line per new track "<name><TAB><band
// key><TAB><clips>", then "markers <n>" and "chords <n>", then the key change's notice when the key track moved. The
// feature recordings are copied into OUT's song folder. Clips the project held keep their sources as written, so OUT
// is best placed in the project's own song folder.

#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "SketchArgument.h"
#include "platform/WholeFileReader.h"
#include "project/BandPlacement.h"
#include "project/BandTracks.h"
#include "project/ProjectFolders.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "zellbox-send-band: %s\n", message.toRawUTF8());
    return 1;
}

juce::File fileFromArgument (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

/** The option's number after its name, taken out of the arguments; fallback when absent, none when not a number. */
std::optional<double> takeNumberOption (juce::StringArray& arguments, const juce::String& name, double fallback)
{
    const auto index = arguments.indexOf (name);

    if (index < 0)
        return fallback;

    const auto text = arguments[index + 1].trim();
    arguments.removeRange (index, 2);

    if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
        return std::nullopt;

    return text.getDoubleValue();
}

int run (juce::StringArray arguments)
{
    const auto mode = takeNumberOption (arguments, "--mode", 0.0);
    const auto key = takeNumberOption (arguments, "--key", 0.0);
    const auto at = takeNumberOption (arguments, "--at", 0.0);

    if (!mode || (*mode != 0.0 && *mode != 1.0 && *mode != 2.0))
        return fail ("--mode takes 0 (new tracks), 1 (replace the earlier band) or 2 (add to it).");

    if (!key || (*key != 0.0 && *key != 1.0 && *key != 2.0))
        return fail ("--key takes 0 (leave the key track), 1 (move it to the sketch's key) or 2 (move the other "
                     "MIDI parts too).");

    if (!at || *at < 0.0 || !std::isfinite (*at))
        return fail ("--at takes a time in seconds, 0 or more.");

    if (arguments.size() != 3)
        return fail ("usage: zellbox-send-band SKETCH.json PROJECT.zellbox OUT.zellbox [--mode 0|1|2] [--key 0|1|2] "
                     "[--at SECONDS]");

    const auto sketch = fileFromArgument (arguments[0]);
    const auto project = fileFromArgument (arguments[1]);
    const auto target = fileFromArgument (arguments[2]);
    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    BandPlacement::Send send;
    send.bed = riffmill::renderSong (song);
    send.bandMix = song.bandMix;
    send.sketchJson = riffmill::projectSketchJsonText (song, {}, {}, {}, sketch.getFileNameWithoutExtension());
    send.sendMode = (int)*mode;
    send.keyChoice = (int)*key;

    if (send.bed.trackCount == 0)
        return fail ("the song renders no band (no unmuted section with chords, or every lane is off); "
                     "nothing was written.");

    if (target.isDirectory())
        return fail (target.getFullPathName() + " is a folder; give the name of the project file to write.");

    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (project, error);

    if (!state.isValid())
        return fail ("cannot read the project " + project.getFullPathName() + ": " + error);

    engine::Edit::Options options{*engine, state, {}};
    options.editFileRetriever = [editFile = zell::editFileForProject (target)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return fail ("cannot load the project " + project.getFullPathName() + ": " + error);

    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("zellbox-send-band", {}, false);
    const auto result = BandPlacement().place (*edit, send, *at, target.getParentDirectory(),
                                               BandPlacement::midiFileIn (temporary));
    temporary.deleteRecursively();

    if (result.problem.isNotEmpty())
        return fail (result.problem);

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, target); saved.failed())
        return fail ("cannot write " + target.getFullPathName() + ": " + saved.getErrorMessage() +
                     " Any old file there is unchanged.");

    for (auto* track : result.newTracks)
        std::printf ("%s\t%s\t%d\n", track->getName().toRawUTF8(),
                     track->state[zell::IDs::zellRiffmillBand].toString().toRawUTF8(), track->getClips().size());

    std::printf ("markers %d\nchords %d\n", result.markers, result.chords);

    if (result.keyMove.toast.isNotEmpty())
        std::printf ("%s\n", result.keyMove.toast.toRawUTF8());

    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::MessageManager::getInstance();
    const auto result = run (arguments);
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
