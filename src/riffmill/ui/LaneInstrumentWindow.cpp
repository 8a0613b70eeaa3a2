/*
 * Opens one plug-in instance with its own player and shows it with a hint and a keyboard. The
 * constructor goes from instance to saved sound to player to device, then builds Content, which
 * reads the finished instance and sizes itself from the plug-in's editor. Keys pressed on screen
 * travel from keyboardState through the player's collector to the instance. The destructor undoes
 * this in an order that keeps the instance alive until the device, the player and the editor have
 * let go of it.
 */
#include "riffmill/ui/LaneInstrumentWindow.h"

#include "app/Palette.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/devices/DeviceManager.h"
#include "riffmill/band/LaneInstrumentState.h"
#include "riffmill/ui/LaneInstrumentRules.h"

namespace rules = riffmill::laneinstrument;

LaneInstrumentWindow::LaneInstrumentWindow (engine::Engine& engineToUse, const juce::PluginDescription& plugin,
                                            int lane, const juce::String& laneName, const juce::String& savedState,
                                            int savedProgram)
    : juce::DocumentWindow (rules::title (plugin.name, laneName), zell::palette::window,
                            juce::DocumentWindow::closeButton, true)
    , engine (engineToUse)
    , description (plugin)
    , laneIndex (lane)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);

    auto& devices = engine.getDeviceManager();
    const auto rate = devices.getSampleRate() > 0.0 ? devices.getSampleRate() : 44100.0;
    const auto block = devices.getBlockSize() > 0 ? devices.getBlockSize() : 512;
    juce::String error;
    // On failure this returns null and fills error, which Content puts in the hint.
    instrument = engine.getPluginManager().pluginFormatManager.createPluginInstance (description, rate, block, error);

    if (instrument != nullptr)
    {
        // The sound is restored before the player gets the instance, so the audio thread does not
        // render it halfway through the change.
        applySavedSound (*instrument, savedState, savedProgram);
        player.setProcessor (instrument.get());
        devices.addAudioCallback (&player);
        keyboardState.addListener (&player.getMidiMessageCollector());
    }

    // Built even without an instance, but only after the attempt, since Content looks at
    // window.instrument to choose what to show.
    content = std::make_unique<Content> (*this, error);
    // The true makes the window fit the content now and follow its later size changes.
    setContentNonOwned (content.get(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

LaneInstrumentWindow::~LaneInstrumentWindow()
{
    auto& collector = player.getMidiMessageCollector();
    keyboardState.removeListener (&collector);

    // No note of the instrument may hang on, whoever played it.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // The collector orders messages by time stamp and expects a real one in seconds, so each
    // note-off is stamped with the current time.
    for (int channel = 1; channel <= 16; ++channel)
        collector.addMessageToQueue (juce::MidiMessage::allNotesOff (channel).withTimeStamp (now));

    if (instrument != nullptr)
        engine.getDeviceManager().removeAudioCallback (&player);

    // The player holds a plain pointer to the instance and must drop it before the instance is
    // deleted.
    player.setProcessor (nullptr);
    clearContentComponent();
    // Content owns the plug-in's editor, and an editor has to be deleted before its processor.
    content = nullptr;
    instrument = nullptr;
}

void LaneInstrumentWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

//======================================================================================================================
LaneInstrumentWindow::Content::Content (LaneInstrumentWindow& owner, const juce::String& error)
    : window (owner)
    , keyboard (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    auto* instrument = window.instrument.get();

    if (instrument != nullptr)
    {
        editor.reset (instrument->createEditorIfNeeded());

        // A plug-in without an editor of its own returns null above and gets JUCE's generic
        // parameter view.
        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instrument);

        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    hint.setText (rules::hint (instrument != nullptr, window.description.name, error), juce::dontSendNotification);
    hint.setColour (juce::Label::textColourId, zell::palette::text);
    hint.setJustificationType (juce::Justification::centredLeft);
    hint.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (hint);

    keyboard.setAvailableRange (rules::lowestNote, rules::highestNote);
    keyboard.setLowestVisibleKey (rules::lowestVisibleNote);
    keyboard.setKeyWidth (rules::keyWidth);
    keyboard.setEnabled (instrument != nullptr);
    addAndMakeVisible (keyboard);

    // Comes last because setSize leads to resized, which places the children added above.
    takeEditorSize();
}

LaneInstrumentWindow::Content::~Content()
{
    // Removed first, so the editor cannot call back into a Content that is being destroyed.
    if (editor != nullptr)
        editor->removeComponentListener (this);
}

void LaneInstrumentWindow::Content::takeEditorSize()
{
    const auto size =
        rules::contentBounds (editor != nullptr ? std::optional (editor->getLocalBounds()) : std::nullopt);
    setSize (size.getWidth(), size.getHeight());
}

void LaneInstrumentWindow::Content::resized()
{
    // Only the position is set: the editor decides its own size, and the content follows it
    // through takeEditorSize.
    if (editor != nullptr)
        editor->setTopLeftPosition (0, 0);

    const auto placed = rules::layout (getLocalBounds());
    hint.setBounds (placed.hint);
    keyboard.setBounds (placed.keyboard);
}

void LaneInstrumentWindow::Content::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, as resized itself moves the editor.
    if (wasResized)
        takeEditorSize();
}
