// zellbox-live-chords IN.mid [--one-finger] [--slash-bass] [--momentary] [--split NOTE] [--lead] [--pads TEXT]
// [--learn ACTION]: feeds the file's messages in time order to a listening live chord listener, as a MIDI port
// would, runs its message-thread step after each, and prints one line per callback ("chord NAME", "cleared",
// "pad ACTION", "learned ACTION KIND NUMBER", "lead-on NOTE VELOCITY", "lead-off NOTE"), then "map TEXT", the pad
// mappings as they are stored.

#include "ToolMain.h"

#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/MidiFileMessages.h"

#include <iostream>

namespace
{
constexpr auto toolName = "zellbox-live-chords";

int usage()
{
    return benchsupport::complain (toolName, "usage: zellbox-live-chords IN.mid [--one-finger] [--slash-bass] "
                                             "[--momentary] [--split NOTE] [--lead] [--pads TEXT] [--learn ACTION]");
}

int run (const juce::StringArray& args)
{
    if (args.isEmpty() || args[0].startsWith ("--"))
        return usage();

    ChordInputListener listener;
    listener.listening.store (true);
    const auto print = [] (const juce::String& line) { std::cout << line << "\n"; };

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto hasValue = i + 1 < args.size();

        if (option == "--one-finger")
            listener.oneFinger.store (true);
        else if (option == "--slash-bass")
            listener.slashBass.store (true);
        else if (option == "--momentary")
            listener.releaseClears.store (true);
        else if (option == "--lead")
            listener.leadEnabled.store (true);
        else if (option == "--split" && hasValue)
            listener.splitNote.store (args[++i].getIntValue());
        else if (option == "--pads" && hasValue)
            listener.setPadMapText (args[++i]);
        else if (option == "--learn" && hasValue)
            listener.learnAction.store (args[++i].getIntValue());
        else
            return usage();
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto messages = readMidiFileMessages (file);

    if (!messages.has_value())
        return benchsupport::complain (toolName, "cannot read \"" + file.getFullPathName() +
                                                     "\" as a MIDI file; give a readable standard MIDI file.");

    listener.onChordChanged = [&] (const juce::String& name) { print ("chord " + name); };
    listener.onChordCleared = [&] { print ("cleared"); };
    listener.onPadAction = [&] (int action) { print ("pad " + juce::String (action)); };
    listener.onPadLearned = [&] (int action, int kind, int number)
    { print ("learned " + juce::String (action) + " " + juce::String (kind) + " " + juce::String (number)); };
    listener.onLeadNoteOn = [&] (int note, int velocity)
    { print ("lead-on " + juce::String (note) + " " + juce::String (velocity)); };
    listener.onLeadNoteOff = [&] (int note) { print ("lead-off " + juce::String (note)); };

    for (const auto* event : *messages)
    {
        if (event->message.isMetaEvent())
            continue;

        listener.handleIncomingMidiMessage (nullptr, event->message);
        listener.cancelPendingUpdate();
        listener.handleAsyncUpdate();
    }

    print ("map " + listener.getPadMapText());
    std::cout.flush();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto args = benchsupport::argumentsFrom (argc, argv);
    return benchsupport::runWithMessageManager ([&] { return run (args); });
}
