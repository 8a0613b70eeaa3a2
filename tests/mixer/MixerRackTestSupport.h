#pragma once

#include "plugins/OwnPluginTestSupport.h"

#include "app/Toast.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "mixer/MixerChannelStrip.h"
#include "mixer/StripAddMenu.h"

namespace mixertest
{
/** A known-plugin entry for a plugin that is nowhere on disk. */
inline juce::PluginDescription fakePlugin (const juce::String& name, bool instrument, int uid)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/nowhere/" + name + ".vst3";
    d.uniqueId = d.deprecatedUid = uid;
    d.isInstrument = instrument;
    return d;
}

/** Outlives the engine, whose timers stop in its destructor. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** An edit, strips made for its tracks on demand, what the strips ask to open and the toasts they show. */
struct RackFixture : public GuiFirst, public zell::test::OwnPluginFixture
{
    engine::Edit& edit = createEdit();
    juce::Component toastHost;
    juce::StringArray opened;
    int stripWindows = 0;
    juce::OwnedArray<MixerPanel::ChannelStrip> strips;

    RackFixture()
    {
        toastHost.setSize (800, 400);
        zell::Toast::host() = &toastHost;
    }

    ~RackFixture() override
    {
        strips.clear();
        zell::Toast::deleteAllLiveToasts();
        zell::Toast::host() = nullptr;
    }

    engine::AudioTrack& add (const juce::String& name)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->setName (name);
        return *track;
    }

    engine::AudioTrack* find (const juce::String& name) const
    {
        for (auto* t : edit.getAudioTracks())
            if (t->getName() == name)
                return t;

        return nullptr;
    }

    /** A strip for the track, 116 x 600, recording what it opens. */
    MixerPanel::ChannelStrip& stripFor (engine::AudioTrack& track)
    {
        auto* strip = strips.add (new MixerPanel::ChannelStrip (track));
        strip->setSize (116, 600);
        strip->onOpenPlugin = [this] (engine::Plugin& p) { opened.add (p.getName()); };
        strip->onOpenChannelStrip = [this] (engine::AudioTrack&) { ++stripWindows; };
        return *strip;
    }

    zell::mixer::StripAddMenu menuOf (const engine::AudioTrack& track)
    {
        return zell::mixer::buildStripAddMenu (track, engine.getPluginManager().knownPluginList);
    }

    /** Answers a fresh add menu of the strip with an id. */
    void choose (MixerPanel::ChannelStrip& strip, int id) { strip.handleAddMenuResult (menuOf (*strip.track), id); }

    /** The id of the known-plugin entry with this name in a menu, 0 when none. */
    static int knownId (const zell::mixer::StripAddMenu& menu, const juce::String& name)
    {
        for (const auto& [id, description] : menu.knownPlugins)
            if (description.name == name)
                return id;

        return 0;
    }

    static juce::StringArray toasts()
    {
        juce::StringArray texts;
        for (auto* t : zell::Toast::liveToasts())
            texts.add (t->getText());
        return texts;
    }

    static juce::StringArray typesOf (const engine::AudioTrack& track)
    {
        juce::StringArray types;
        for (auto* p : track.pluginList.getPlugins())
            types.add (p->getPluginType());
        return types;
    }

    static void settle (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Saves the edit and runs a python script on the file; its output, trimmed. */
    juce::String readSaved (const juce::String& script, const juce::String& name)
    {
        const auto file = getTempFolder ("projects").getChildFile (name + ".zellbox");
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());
        juce::String output;
        EXPECT_EQ (engine::test::runPython (script, {file.getFullPathName()}, output), 0) << output;
        return output.trim();
    }
};
} // namespace mixertest
