/*
 * Gives tests a plugin format that lives inside the test program, so hosting code can open
 * instruments with no plugin file on disk. A test makes a description with TestFormat::describe,
 * which packs the wanted editor size into the identifier; createPluginInstance passes that
 * description to a TestInstrument, and createEditor reads the size back out of it. The instrument
 * keeps its parameter, current program and call counters in public members, where a test can set a
 * sound or see what a host restored. A description named "Broken" takes the failing path instead.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace laneinstrumenttest
{
/** An editor of a fixed colour and the size asked for. */
class SizedEditor final : public juce::AudioProcessorEditor
{
public:
    SizedEditor (juce::AudioProcessor& processor, int width, int height)
        : juce::AudioProcessorEditor (processor)
    {
        // A host reads the size as soon as it has the editor, so it has to be set by the end of
        // the constructor.
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    // Fully opaque, so a pixel of the editor in a snapshot can be compared for equality, with
    // nothing blended in from behind.
    static inline const juce::Colour colour{0xff8a2be2u};
};

/** A plain parameter 0..1 of a hosted instance. */
class ToneParameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    float getValue() const override { return value; }
    // Stores the value as given, with no clamping to 0..1.
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Tone"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override { return "tone"; }

    float get() const { return value; }
    // Lets a test or setStateInformation write the value through the pointer, as in *tone = 0.8f.
    // Listeners are not told.
    ToneParameter& operator= (float v)
    {
        value = v;
        return *this;
    }

private:
    // Starts at the default, so a reading of 0.5 tells a test that no other value was restored.
    float value = 0.5f;
};

/** A silent instrument with one parameter "Tone", three programs and an editor of the size its description's
    identifier names ("400x300"; "none" for no editor). It counts the programs and states it was given. */
class TestInstrument final : public juce::AudioPluginInstance
{
public:
    TestInstrument (const juce::PluginDescription& d)
        : juce::AudioPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
        , description (d)
    {
        auto parameter = std::make_unique<ToneParameter>();
        // The plain pointer is taken before ownership moves to the processor; the parameter then
        // lives as long as the instrument does.
        tone = parameter.get();
        addHostedParameter (std::move (parameter));
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // The buffer may come in with old samples in it, so silence has to be written.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return description.fileOrIdentifier != "none"; }
    juce::AudioProcessorEditor* createEditor() override
    {
        if (!hasEditor())
            return nullptr;

        const auto size = juce::StringArray::fromTokens (description.fileOrIdentifier, "x", {});
        // "900x200" splits at the x into 900 wide and 200 high. An identifier other than "none"
        // therefore needs a number on both sides of the x. The caller owns the editor.
        return new SizedEditor (*this, size[0].getIntValue(), size[1].getIntValue());
    }

    int getNumPrograms() override { return 3; }
    int getCurrentProgram() override { return program; }
    // The index is stored unchecked and each call is counted, so a test can tell whether the host
    // kept an index outside 0..2 away from the instrument.
    void setCurrentProgram (int index) override
    {
        ++programsSet;
        program = index;
    }
    const juce::String getProgramName (int index) override { return "Program " + juce::String (index + 1); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        // False makes the stream replace the block's old content rather than append to it; the
        // state is then just the four bytes of one float.
        juce::MemoryOutputStream out (data, false);
        out.writeFloat (tone->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        // Counted before the size check, so a state too short to be read still shows up as a call.
        ++statesSet;

        if (size >= 4)
            *tone = juce::MemoryInputStream (data, (size_t)size, false).readFloat();
    }

    juce::PluginDescription description;
    // Not owned: the processor's parameter list holds it.
    ToneParameter* tone = nullptr;
    int program = 0, programsSet = 0, statesSet = 0;
};

/** A plugin format of the tests: it makes a TestInstrument for any description of its name, or refuses one named
    "Broken" with refusal as the error. */
class TestFormat final : public juce::AudioPluginFormat
{
public:
    // The format manager finds the format for a description by comparing this name with
    // pluginFormatName, so getName and describe both use it.
    static constexpr const char* formatName = "ZellTestFormat";
    static constexpr const char* refusal = "the test format refused it";

    /** A description of this format: its name and the editor size ("400x300", or "none"). */
    static juce::PluginDescription describe (const juce::String& name, const juce::String& editorSize)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = formatName;
        d.fileOrIdentifier = editorSize;
        d.isInstrument = true;
        // Derived from the name alone, so two descriptions of one name share an id whatever their
        // editor sizes.
        d.uniqueId = d.deprecatedUid = name.hashCode();
        return d;
    }

    juce::String getName() const override { return formatName; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }

private:
    // False allows an instance to be made synchronously on the message thread, which JUCE refuses
    // for formats that answer true.
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    // Calls back before it returns, exactly once on either path. The sample rate and block size
    // are not used.
    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        if (d.name == "Broken")
        {
            // A failure is a null instance together with the error text, which the window's hint
            // is expected to repeat.
            callback (nullptr, refusal);
            return;
        }

        callback (std::make_unique<TestInstrument> (d), {});
    }
};
} // namespace laneinstrumenttest
