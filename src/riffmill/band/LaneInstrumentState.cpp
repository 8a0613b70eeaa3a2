/*
 * Converts between a processor's live sound and its saved form. readSound captures state and
 * program, and applySavedSound puts them back, passing the text through decodeSavedState first.
 * Text is checked for shape before JUCE decodes it.
 */
#include "riffmill/band/LaneInstrumentState.h"

namespace
{
// The alphabet of juce::MemoryBlock::toBase64Encoding, in order.
constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

std::optional<juce::MemoryBlock> decodeSavedState (const juce::String& text)
{
    // Without a dot the index is -1, the size text is empty and the guard below rejects the text.
    const auto dot = text.indexOfChar ('.');
    const auto sizeText = text.substring (0, dot);

    // Nine digits at most, so the size fits an int without wrapping.
    if (dot <= 0 || dot > 9 || !sizeText.containsOnly ("0123456789"))
        return std::nullopt;

    const auto size = (juce::int64)sizeText.getLargeIntValue();
    const auto characters = text.substring (dot + 1);

    // Each character carries six bits, rounded up: 3 bytes need 29 / 6 = 4 characters, 4 bytes
    // need 37 / 6 = 6.
    if (size <= 0 || characters.length() != (size * 8 + 5) / 6 || !characters.containsOnly (base64Alphabet))
        return std::nullopt;

    juce::MemoryBlock block;

    if (!block.fromBase64Encoding (text) || block.getSize() != (size_t)size)
        return std::nullopt;

    return block;
}

void applySavedSound (juce::AudioProcessor& processor, const juce::String& state, int program)
{
    if (program >= 0 && program < processor.getNumPrograms())
        processor.setCurrentProgram (program);

    if (const auto block = decodeSavedState (state))
        processor.setStateInformation (block->getData(), (int)block->getSize());
}

LaneInstrumentSound readSound (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.suspendProcessing (true);
    processor.getStateInformation (block);
    processor.suspendProcessing (false);

    LaneInstrumentSound sound;
    // An empty text is refused by decodeSavedState, so applying this sound later leaves the state
    // alone.
    sound.state = block.isEmpty() ? juce::String() : block.toBase64Encoding();
    sound.program = processor.getNumPrograms() > 0 ? processor.getCurrentProgram() : -1;
    return sound;
}
