#pragma once

#include "DeviceTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/PlaybackTestSupport.h"
#include "engine/playback/TransportControl.h"

namespace engine::test
{

/** An engine with its own settings and an edit whose one track plays the test sine: A4 at full velocity from 0 s
    for 30 s. The device is the test's to open. */
struct SineEditFixture : public NullDeviceFixture
{
    SineEditFixture()
    {
        auto& plugins = engine.getPluginManager();
        plugins.createBuiltInType ({TestSinePlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                    { return Plugin::Ptr (new TestSinePlugin (info)); }});
        plugins.registerEngineBuiltInTypes();

        Edit::Options options{engine, Edit::createEmptyEditState ("0.1.0"), {}};
        edit = Edit::createEdit (options);
        track = edit->insertNewAudioTrack ({});
        track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (TestSinePlugin::xmlTypeName, {}), 0);
        track->insertMIDIClip ({0.0, 30.0}, "Tone")->getSequence().addNote (69, 0.0, 60.0, 127, 0, nullptr);
    }

    ~SineEditFixture() override
    {
        transport().freePlaybackContext();
        track = nullptr;
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    TransportControl& transport() { return edit->getTransport(); }
    PlayheadSnapshot playhead() { return transport().getPlayheadSnapshot(); }

    /** Waits until the transport has passed an edit time; false after 10 s. */
    bool playUntil (double seconds)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + 10000;
             juce::Time::getMillisecondCounter() < deadline; juce::Thread::sleep (5))
            if (transport().getPosition() >= seconds)
                return true;

        return false;
    }

    std::unique_ptr<Edit> edit;
    AudioTrack::Ptr track;
};

} // namespace engine::test
