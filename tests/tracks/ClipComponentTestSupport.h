#pragma once

#include "../engine/EngineTestSupport.h"
#include "WaveformTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "plugins/OwnPluginTypes.h"
#include "tracks/ClipComponent.h"
#include "tracks/WaveformCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cliptest
{
/** Comes first, so that the framework's GUI side outlives the engine. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** An edit with one audio track, a folder for audio files and a waveform cache over it. */
struct ClipFixture : protected GuiFirst, public engine::test::EngineFixture
{
    ClipFixture()
    {
        zell::registerOwnPluginTypes (engine);
        folder.createDirectory();
        track = edit.insertNewAudioTrack ({});
        track->setColour (juce::Colour (0xffe74c3c));
    }

    ~ClipFixture() override
    {
        components.clear();
        cache.reset();
        folder.deleteRecursively();
    }

    /** A component of a clip at a size, its thumbnail (if any) read to the end. */
    ClipComponent& componentFor (engine::Clip& clip, int width, int height)
    {
        auto& component = *components.add (std::make_unique<ClipComponent> (clip, *cache));
        component.setSize (width, height);

        if (auto* thumbnail = component.getThumbnail())
            EXPECT_TRUE (waveformtest::pumpUntil ([thumbnail] { return thumbnail->isFullyLoaded(); }));

        return component;
    }

    static juce::Image paintOf (ClipComponent& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        component.paint (g);
        return image;
    }

    juce::File audioFile (const juce::String& name) const { return folder.getChildFile (name); }

    /** A wave clip of a file over the first two seconds. */
    engine::WaveAudioClip& waveClip (const juce::File& file, double length = 2.0)
    {
        auto clip = track->insertWaveClip ("", file.getFullPathName(), {{0.0, length}, 0.0});
        EXPECT_NE (clip, nullptr);
        return *clip;
    }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("clip-component", {});
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
    std::unique_ptr<WaveformCache> cache = std::make_unique<WaveformCache> (folder.getChildFile ("WaveCache"));
    juce::OwnedArray<ClipComponent> components;
};

/** Stores warp markers (source time, warp time) on a clip and turns its warp timing on. */
inline void addWarpMarkers (engine::AudioClipBase& clip, std::initializer_list<std::pair<double, double>> markers)
{
    juce::ValueTree list (engine::IDs::WARPMARKERS);

    for (const auto& [source, warp] : markers)
        list.appendChild (juce::ValueTree (engine::IDs::WARPMARKER)
                              .setProperty (engine::IDs::sourceTime, source, nullptr)
                              .setProperty (engine::IDs::warpTime, warp, nullptr),
                          nullptr);

    clip.state.appendChild (list, nullptr);
    clip.setWarpTime (true);
}

/** Whether a pixel is waveform or note ink: bright in every channel. */
inline bool isInk (juce::Colour c)
{
    return c.getAlpha() > 128 && juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) > 170;
}

inline int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isInk (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

inline int opaquePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

/** The rows of a column that carry ink. */
inline juce::Array<int> inkRows (const juce::Image& image, int x)
{
    juce::Array<int> rows;

    for (int y = 0; y < image.getHeight(); ++y)
        if (isInk (image.getPixelAt (x, y)))
            rows.add (y);

    return rows;
}

inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int)a.getRed() - (int)b.getRed()), std::abs ((int)a.getGreen() - (int)b.getGreen()),
                       std::abs ((int)a.getBlue() - (int)b.getBlue()));
}
} // namespace cliptest
