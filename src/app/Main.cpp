#include "app/PluginScanner.h"
#include "app/ZellboxApplication.h"

#include <cstring>

JUCE_CREATE_APPLICATION_DEFINE (ZellboxApplication)

int main (int argc, char* argv[])
{
    // A plugin-scan child first lets go of every descriptor it inherited, before the framework opens its own.
    if (argc > 1 && std::strcmp (argv[1], "--scan-plugin") == 0)
        zell::closeInheritedDescriptors();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
