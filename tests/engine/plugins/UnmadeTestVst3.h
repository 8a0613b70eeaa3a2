#pragma once

#include "engine/plugins/TestVst3Support.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <dlfcn.h>

namespace engine::test
{
/** The known-list description of a test plugin read from its module's class table alone, without making an
    instance: the way to list "ZellTestCrash" and "ZellTestHang", which end or stop whoever makes one. The ids are
    those the framework's VST3 host gives the class (the hash of its id as four big-endian words, and of its raw
    bytes), so the host finds it in the bundle. Empty when the module cannot be read. */
inline juce::PluginDescription describeWithoutMaking (const juce::String& name)
{
    const auto bundle = testVst3 (name);
    const auto binary = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (name + ".so");
    void* module = ::dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
        return {};

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    const auto entry = reinterpret_cast<ModuleEntry> (::dlsym (module, "ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExit> (::dlsym (module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
    juce::PluginDescription description;

    if (entry != nullptr && getFactory != nullptr && entry (module))
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info;

                if (factory->getClassInfo (i, &info) != Steinberg::kResultOk ||
                    std::strcmp (info.category, "Audio Module Class") != 0)
                    continue;

                const auto hash = [] (auto begin, auto end)
                {
                    juce::uint32 value = 0;

                    for (auto it = begin; it != end; ++it)
                        value = value * 31 + (juce::uint32)*it;

                    return (int)value;
                };
                const auto* bytes = reinterpret_cast<const juce::uint8*> (info.cid);
                juce::uint32 words[4];

                for (int w = 0; w < 4; ++w)
                    words[w] = (juce::uint32)bytes[4 * w] << 24 | (juce::uint32)bytes[4 * w + 1] << 16 |
                               (juce::uint32)bytes[4 * w + 2] << 8 | (juce::uint32)bytes[4 * w + 3];

                description.name = description.descriptiveName = juce::String (info.name).trim();
                description.pluginFormatName = "VST3";
                description.category = "Fx";
                description.manufacturerName = "Zellbox Tests";
                description.fileOrIdentifier = bundle.getFullPathName();
                description.lastFileModTime = bundle.getLastModificationTime();
                description.uniqueId = hash (words, words + 4);
                description.deprecatedUid = hash (info.cid, info.cid + 16);
                description.numInputChannels = description.numOutputChannels = 2;
                break;
            }

            factory->release();
        }

        if (exit != nullptr)
            exit();
    }

    ::dlclose (module);
    return description;
}
} // namespace engine::test
