#include "app/PluginScanner.h"

#include "app/DataFolder.h"
#include "app/ZellboxApplication.h"
#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zell
{

void PluginScanState::addFailed (const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (lock);
    failed.addIfNotAlreadyThere (fileOrIdentifier);
}

void PluginScanState::removeFailed (const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (lock);
    failed.removeString (fileOrIdentifier);
}

juce::StringArray PluginScanState::getFailed() const
{
    const juce::ScopedLock sl (lock);
    return failed;
}

PluginScanState& pluginScanState()
{
    static PluginScanState state;
    return state;
}

//======================================================================================================================
ZellPluginScanner::ZellPluginScanner (int timeLimitMilliseconds, juce::File executableToRun)
    : timeLimitMs (timeLimitMilliseconds)
    , executable (executableToRun)
{
    if (executable == juce::File())
        executable = juce::File (ZellboxApplication::ownExecutablePath());
}

juce::File ZellPluginScanner::createResultFile()
{
    const auto folder = tempFolder();

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto number = (juce::uint32)juce::Random::getSystemRandom().nextInt();
        const auto file = folder.getChildFile ("zellscan" + juce::String::toHexString ((juce::int64)number) + ".xml");
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }

        if (errno != EEXIST)
            return {};
    }

    return {};
}

namespace
{
/** Kills the child and waits until it is reaped, so no zombie is left. */
void killAndReap (juce::ChildProcess& child)
{
    child.kill();

    for (int i = 0; i < 5000 && child.isRunning(); ++i)
        juce::Thread::sleep (1);
}
} // namespace

bool ZellPluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                            juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    auto& scanState = pluginScanState();
    const auto resultFile = createResultFile();

    if (resultFile == juce::File())
    {
        scanState.addFailed (fileOrIdentifier);
        return true;
    }

    // An argument array: the child is started with execvp, no shell. Its output goes nowhere, so a chatty plugin
    // cannot block it.
    juce::ChildProcess child;

    if (!child.start (juce::StringArray{executable.getFullPathName(), "--scan-plugin", format.getName(),
                                        resultFile.getFullPathName(), fileOrIdentifier},
                      0))
    {
        resultFile.deleteFile();
        scanState.addFailed (fileOrIdentifier);
        return true;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();

    while (child.isRunning())
    {
        if (scanState.cancel.load() || shouldExit())
        {
            // A cancelled plugin goes on no list: answering false here would blacklist an innocent plugin.
            killAndReap (child);
            resultFile.deleteFile();
            return true;
        }

        if (juce::Time::getMillisecondCounterHiRes() - started > timeLimitMs)
        {
            killAndReap (child);
            resultFile.deleteFile();
            scanState.addFailed (fileOrIdentifier);
            return true;
        }

        juce::Thread::sleep (pollIntervalMs);
    }

    if (const auto read = readPluginScanResult (resultFile, results); read.wasOk())
    {
        scanState.removeFailed (fileOrIdentifier);
    }
    else
    {
        // An empty result is a child that died before writing, which the failed list tells already.
        if (!platform::isRegularFile (resultFile) || resultFile.getSize() > 0)
            juce::Logger::writeToLog ("Plugin scan of " + fileOrIdentifier + ": " + read.getErrorMessage());

        scanState.addFailed (fileOrIdentifier);
    }

    resultFile.deleteFile();
    return true;
}

juce::Result readPluginScanResult (const juce::File& resultFile, juce::OwnedArray<juce::PluginDescription>& results)
{
    juce::String reason;
    const auto document = engine::EditFileOperations::parseXmlGuarded (resultFile, maxPluginScanResultBytes, reason);

    if (document != nullptr && !document->hasTagName ("PLUGINS"))
        reason = "it is not a scan result";

    if (reason.isNotEmpty())
        return juce::Result::fail ("the result " + resultFile.getFullPathName() + " cannot be read: " + reason + ".");

    for (auto* element : document->getChildIterator())
    {
        juce::PluginDescription description;

        if (description.loadFromXml (*element))
            results.add (new juce::PluginDescription (description));
    }

    return juce::Result::ok();
}

//======================================================================================================================
bool writePluginScanResult (const juce::StringArray& arguments)
{
    if (arguments.size() < 4 || arguments[0] != "--scan-plugin")
        return false;

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::XmlElement root ("PLUGINS");

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != arguments[1])
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, arguments[3]);

        for (auto* description : found)
            root.addChildElement (description->createXml().release());
    }

    // The framework's default form: declaration, lines wrapped at 60, CR LF.
    const auto text = root.toString();
    return zell::platform::writeWholeFile (juce::File (arguments[2]), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void closeInheritedDescriptors()
{
    ::close_range (3, ~0u, 0);
}

} // namespace zell
