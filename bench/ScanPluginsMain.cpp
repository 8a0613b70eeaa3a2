// zellbox-scan-plugins FOLDER OUT.xml [--limit-ms N]: scans the VST3 plugins in FOLDER as the program does, each in
// a scan child of the Zellbox program beside this tool, prints what it found and writes the known-plugin list.
//   plugin<TAB>name<TAB>instrument|effect<TAB>file or identifier   for each description
//   failed<TAB>file                                                 for each plugin that crashed, hung or failed
// zellbox-scan-plugins --browser FOLDER [--limit-ms N]: runs the browser's Scan Folder job on FOLDER and writes
// "known_plugins.xml" and "PluginScanFailed.txt" into the data folder, as the browser does at a scan's end; prints
// the toast that ends the scan.

#include "app/PluginScanner.h"
#include "mixer/BrowserRules.h"
#include "mixer/PluginScanJobs.h"
#include "platform/WholeFileWriter.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
int complain (const juce::String& message)
{
    std::fprintf (stderr, "zellbox-scan-plugins: %s\n", message.toRawUTF8());
    return 1;
}

/** Gives the list the program's scanner, which starts the Zellbox program beside this tool as the scan child of
    each plugin; a message for what is missing (the folder or the program) otherwise. */
juce::String useScanChild (const juce::File& folder, int limitMs, juce::KnownPluginList& list)
{
    if (!folder.isDirectory())
        return "there is no folder \"" + folder.getFullPathName() + "\".";

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Zellbox");

    if (!program.existsAsFile())
        return "the Zellbox program is not beside this tool (" + program.getFullPathName() + ").";

    list.setCustomScanner (std::make_unique<zell::ZellPluginScanner> (limitMs, program));
    return {};
}

int scanAsBrowser (const juce::File& folder, int limitMs)
{
    juce::KnownPluginList list;

    if (const auto missing = useScanChild (folder, limitMs, list); missing.isNotEmpty())
        return complain (missing);

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    zell::pluginscan::prepareDirectoryScan (list);
    zell::pluginscan::runDirectoryScan (list, formats, {folder.getFullPathName()});

    if (!zell::pluginscan::saveScanResults (list))
        return complain ("cannot write the plugin lists into \"" +
                         zell::pluginscan::knownPluginsFile().getParentDirectory().getFullPathName() + "\".");

    std::printf (
        "%s\n",
        zell::browser::scanCompleteText (list.getNumTypes(), zell::pluginScanState().getFailed().size()).toRawUTF8());
    return 0;
}

int scan (const juce::File& folder, const juce::File& out, int limitMs)
{
    juce::KnownPluginList list;

    if (const auto missing = useScanChild (folder, limitMs, list); missing.isNotEmpty())
        return complain (missing);

    juce::VST3PluginFormat format;
    juce::TemporaryFile pedal (".xml");
    juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (folder.getFullPathName()), true,
                                          pedal.getFile());
    juce::String name;

    while (scanner.scanNextFile (true, name))
    {
    }

    for (const auto& d : list.getTypes())
        std::printf ("plugin\t%s\t%s\t%s\n", d.name.toRawUTF8(), d.isInstrument ? "instrument" : "effect",
                     d.fileOrIdentifier.toRawUTF8());

    for (const auto& f : zell::pluginScanState().getFailed())
        std::printf ("failed\t%s\n", f.toRawUTF8());

    const auto text = list.createXml()->toString();

    if (!zell::platform::writeWholeFile (out, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return complain ("cannot write \"" + out.getFullPathName() + "\".");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool withLimit = argc == 5 && juce::String (argv[3]) == "--limit-ms";
    const bool asBrowser = argc >= 3 && juce::String (argv[1]) == "--browser";

    if ((argc != 3 && !withLimit) || (withLimit && juce::String (argv[4]).getIntValue() <= 0))
    {
        std::fprintf (stderr, "usage: zellbox-scan-plugins FOLDER OUT.xml [--limit-ms N]\n"
                              "       zellbox-scan-plugins --browser FOLDER [--limit-ms N]\n"
                              "Scans the VST3 plugins in FOLDER, each in a child process (N ms at most, 60000 by\n"
                              "default), prints what it found and writes the known-plugin list to OUT.xml; with\n"
                              "--browser, scans as the browser's Scan Folder does and writes known_plugins.xml and\n"
                              "PluginScanFailed.txt into the data folder.\n");
        return 2;
    }

    juce::MessageManager::getInstance();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto limitMs = withLimit ? juce::String (argv[4]).getIntValue() : 60000;
    const auto result = asBrowser ? scanAsBrowser (cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])), limitMs)
                                  : scan (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])),
                                          cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])), limitMs);

    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
