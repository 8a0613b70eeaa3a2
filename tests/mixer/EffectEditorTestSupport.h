#pragma once

#include "plugins/OwnPluginTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/TestVst3Support.h"

namespace editortest
{
/** Outlives the engine, whose timers stop in its destructor. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** An edit of the program's plugin types, with helpers that paint an editor and look at its pixels. */
struct EditorFixture : public GuiFirst, public zell::test::OwnPluginFixture
{
    engine::Edit& edit = createEdit();

    /** A new plugin of a type name on a new track, as its class. */
    template <typename PluginClass>
    juce::ReferenceCountedObjectPtr<PluginClass> make (const juce::String& type)
    {
        auto track = addTrack (edit);
        auto plugin = edit.getPluginCache().createNewPlugin (type, {});
        track->pluginList.insertPlugin (plugin, 0);
        return dynamic_cast<PluginClass*> (plugin.get());
    }

    /** A test VST3 on a new track, known to the engine, its instance made. */
    juce::ReferenceCountedObjectPtr<engine::ExternalPlugin> makeExternal (const juce::String& name)
    {
        const auto description = engine::test::addKnownTestPlugin (engine, name);
        auto track = addTrack (edit);
        auto plugin = edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, description);
        track->pluginList.insertPlugin (plugin, 0);
        auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin.get());

        if (external != nullptr)
            external->finishLoading();

        return external;
    }

    static juce::Image paint (juce::Component& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);

        // ZELLBOX_KEEP_SCREENSHOTS keeps every painted editor for a look.
        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            auto file = juce::File (keep).getNonexistentChildFile (
                juce::String (test != nullptr ? test->name() : "editor") + "-" + editor.getName(), ".png", false);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        return image;
    }

    /** The largest channel difference between two colours. */
    static int distance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int)a.getRed() - (int)b.getRed()),
                           std::abs ((int)a.getGreen() - (int)b.getGreen()),
                           std::abs ((int)a.getBlue() - (int)b.getBlue()));
    }

    static bool near (const juce::Image& image, juce::Point<float> p, juce::Colour colour, int tolerance = 12)
    {
        return distance (image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)), colour) <= tolerance;
    }

    /** Whether any pixel of the column x between y0 and y1 is near the colour. */
    static bool columnHas (const juce::Image& image, int x, int y0, int y1, juce::Colour colour, int tolerance = 12)
    {
        for (int y = y0; y <= y1; ++y)
            if (distance (image.getPixelAt (x, y), colour) <= tolerance)
                return true;

        return false;
    }

    /** A mouse event at a point of a component, as a press or drag there would give. */
    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, bool leftButton = true)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mods =
            leftButton ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        return {source,
                p,
                mods,
                1.0f,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &c,
                &c,
                juce::Time::getCurrentTime(),
                p,
                juce::Time::getCurrentTime(),
                1,
                false};
    }

    /** A press at a point, then a drag to another, then the release. */
    static void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        c.mouseDown (mouseAt (c, from));
        c.mouseDrag (mouseAt (c, to));
        c.mouseUp (mouseAt (c, to, false));
    }

    /** Renders a range offline and runs atEnd before the render lets go of the plugins (which resets them), so
        that what they report of the last block can be read. */
    void renderThen (engine::TimeRange range, const std::function<void()>& atEnd)
    {
        engine::OfflineRenderOptions options;
        options.edit = &edit;
        options.time = range;
        options.sampleRate = 44100.0;
        options.blockSize = 512;
        options.renderInParallel = false; // what the plugins report is read after the last block, not ahead of it
        juce::String error;
        auto renderer = engine::OfflineGraphRenderer::create (options, error);
        ASSERT_NE (renderer, nullptr) << error;
        juce::AudioBuffer<float> block (2, 512);

        for (juce::int64 done = 0; done < renderer->getTotalSamples(); done += 512)
            renderer->renderNext (block, (int)std::min<juce::int64> (512, renderer->getTotalSamples() - done));

        atEnd();
    }

    /** Writes a stereo buffer as a WAV under the test's temporary folder. */
    juce::File wavOf (const juce::AudioBuffer<float>& buffer, const juce::String& name)
    {
        auto file = getTempFolder ("fixtures").getChildFile (name + ".wav");
        EXPECT_TRUE (writeWav (buffer, file));
        return file;
    }

    /** A stereo sine of a level (linear) and frequency, seconds long at 44.1 kHz. */
    static juce::AudioBuffer<float> sine (float level, double hz, double seconds)
    {
        return makeBuffer (2, (int)(seconds * 44100.0),
                           [=] (int, int i) { return level * (float)std::sin (2.0 * M_PI * hz * i / 44100.0); });
    }
};
} // namespace editortest
