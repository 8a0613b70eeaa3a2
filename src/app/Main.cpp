#include "app/PluginScanner.h"
#include "app/ZellboxApplication.h"

#include <csignal>
#include <cstring>

JUCE_CREATE_APPLICATION_DEFINE (ZellboxApplication)

int main (int argc, char* argv[])
{
    // A plugin-scan child first lets go of every descriptor it inherited, before the framework opens its own.
    if (argc > 1 && std::strcmp (argv[1], "--scan-plugin") == 0)
        zell::closeInheritedDescriptors();

    // A file grown past the process's size limit fails its write, as a full disk does, rather than ending the
    // program with every unsaved take.
    std::signal (SIGXFSZ, SIG_IGN);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
