#pragma once

#include "../engine/EngineTestSupport.h"
#include "FakeAudioDevices.h"

#include "app/NoSoundCheck.h"
#include "app/Settings.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/playback/TransportControl.h"
#include "mixer/MixerIdentifiers.h"
#include "platform/DefaultOutputName.h"
#include "platform/SystemAudioSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nosoundtest
{
/** A headless engine playing through the Null device, a system whose audio settings the test sets, and an edit
    with one track "Guitar" holding a 4 s clip at 120 bpm, so that nothing stops the sound. Everything the test
    changed outside the edit goes back afterwards. */
/** The framework's GUI, made before the engine and gone after it. */
struct WithGui
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct NoSoundFixture : private WithGui, public engine::test::EngineFixture
{
    NoSoundFixture()
    {
        zell::platform::setSystemAudioSettings (
            {[this] { return monoOn; }, [this] { return muted; }, [this] { return level; },
             [this] (zell::SystemAudioSettings::Page page)
             {
                 pagesOpened.add (page == zell::SystemAudioSettings::Page::sound ? "sound" : "accessibility");
                 return true;
             }});
        zell::platform::setDefaultOutputNameSource ([this] { return systemDefault; });
        zell::settings::setString ("rmMasterGain", {});
        openDevice (engine::NullAudioIODeviceType::typeName, engine::NullAudioIODeviceType::deviceName);

        current = &createEdit();
        auto guitar = current->insertNewAudioTrack ({});
        guitar->setName ("Guitar");
        guitar->insertWaveClip ("Strum", "strum.wav", {{0.0, 4.0}, 0.0});
        current->getUndoManager().clearUndoHistory();
    }

    ~NoSoundFixture() override
    {
        devices().deviceManager.closeAudioDevice();
        zell::platform::setSystemAudioSettings ({});
        zell::platform::setDefaultOutputNameSource ({});
        zell::settings::setString ("rmMasterGain", {});
        zell::settings::setBool ("followDefaultOutput", false);
    }

    engine::DeviceManager& devices() { return engine.getDeviceManager(); }

    /** Opens a device of a type the framework lists, a fake one added for the purpose when it is not the Null type. */
    void openDevice (const juce::String& type, const juce::String& name)
    {
        auto& manager = devices().deviceManager;
        bool listed = false;

        for (auto* t : manager.getAvailableDeviceTypes())
            listed = listed || t->getTypeName() == type;

        if (!listed)
        {
            juce::StringArray outputs{name, "Speakers", "Headphones"};
            outputs.removeDuplicates (false);
            manager.addAudioDeviceType (std::make_unique<fakeaudio::Type> (type, outputs));
        }

        ASSERT_EQ (fakeaudio::openStored (manager, type, name), "");
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    }

    engine::AudioTrack& addTrack (const juce::String& name, bool withClip)
    {
        auto track = current->insertNewAudioTrack ({nullptr, current->getAudioTracks().getLast()});
        track->setName (name);

        if (withClip)
            track->insertWaveClip (name, "take.wav", {{0.0, 2.0}, 0.0});

        return *track;
    }

    engine::AudioTrack& guitar() { return *current->getAudioTracks()[0]; }

    zell::nosound::Context context()
    {
        return {engine, [this] { return current; }, [this] { ++settingsOpened; }, {}};
    }

    std::vector<zell::nosound::Finding> run() { return zell::nosound::run (context()); }

    /** The finding of that title, or null. */
    static const zell::nosound::Finding* find (const std::vector<zell::nosound::Finding>& findings,
                                               const juce::String& title)
    {
        for (const auto& finding : findings)
            if (finding.title == title)
                return &finding;

        return nullptr;
    }

    static juce::StringArray titles (const std::vector<zell::nosound::Finding>& findings)
    {
        juce::StringArray names;

        for (const auto& finding : findings)
            names.add (juce::String (finding.severity) + " " + finding.title);

        return names;
    }

    engine::Edit* current = nullptr;
    std::optional<bool> monoOn, muted;
    std::optional<float> level;
    juce::String systemDefault;
    juce::StringArray pagesOpened;
    int settingsOpened = 0;
};
} // namespace nosoundtest
