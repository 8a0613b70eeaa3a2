#include "engine/audio/SharedAudioFile.h"

#include "engine/audio/AudioFileManager.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine
{

namespace
{
// As the format's decoder scales: the sample at the top of an int, then by 1 / 0x7fffffff.
constexpr float pcmScale = 1.0f / (float)0x7fffffff;

float at24 (const juce::uint8* b) noexcept
{
    juce::uint32 word;
    std::memcpy (&word, b, 4); // little-endian: the sample's three bytes and one to be shifted out
    return (float)(juce::int32) (word << 8) * pcmScale;
}

#if defined(__x86_64__)
/** Four frames at a time, each sample put at the top of an int by one byte shuffle: the same floats as at24, in a
    quarter of the time. Reads four bytes past the last frame. */
__attribute__ ((target ("ssse3"))) int decodeStereo24Vector (const juce::uint8* bytes, float* left, float* right,
                                                             int numFrames) noexcept
{
    const auto toTop = _mm_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const auto scale = _mm_set1_ps (pcmScale);
    int i = 0;

    for (; i + 4 <= numFrames; i += 4)
    {
        const auto* b = bytes + i * 6;
        const auto first = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (b)), toTop);
        const auto second = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + 12)), toTop);
        const auto a = _mm_mul_ps (_mm_cvtepi32_ps (first), scale);  // L0 R0 L1 R1
        const auto c = _mm_mul_ps (_mm_cvtepi32_ps (second), scale); // L2 R2 L3 R3
        _mm_storeu_ps (left + i, _mm_shuffle_ps (a, c, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i, _mm_shuffle_ps (a, c, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    return i;
}
#endif

void decodeStereo24 (const juce::uint8* bytes, float* left, float* right, int numFrames) noexcept
{
    int i = 0;

#if defined(__x86_64__)
    static const bool hasShuffle = __builtin_cpu_supports ("ssse3");

    if (hasShuffle)
        i = decodeStereo24Vector (bytes, left, right, numFrames);
#endif

    for (; i < numFrames; ++i)
    {
        const auto* b = bytes + i * 6;
        left[i] = at24 (b);
        right[i] = at24 (b + 3);
    }
}
} // namespace

SharedAudioFile::SharedAudioFile (AudioFileManager& m, const juce::File& f)
    : manager (m)
    , file (f)
    , sizeOnDisk (f.getSize())
    , modifiedOnDisk (f.getLastModificationTime())
{
    const std::lock_guard<std::mutex> lock (decoderLock);
    decoder = manager.openDecoder (*this);

    if (decoder == nullptr)
        return;

    AudioFileInfo header;
    header.sampleRate = decoder->sampleRate;
    header.lengthInSamples = std::max<juce::int64> (0, decoder->lengthInSamples);
    header.numChannels = (int)decoder->numChannels;
    header.bitsPerSample = (int)decoder->bitsPerSample;
    header.isFloatingPoint = decoder->usesFloatingPointData;

    if (header.isValid())
        info = header;
    else
        manager.closeDecoder (*this);

    if (juce::FileInputStream in (file); info.isValid() && in.openedOk())
        pcm = findPcmLayout (in, info);
}

SharedAudioFile::~SharedAudioFile()
{
    const std::lock_guard<std::mutex> lock (decoderLock);
    manager.closeDecoder (*this);
    jassert (blocks.empty()); // every reader gave its blocks back before letting go of the file
}

bool SharedAudioFile::read (float* const* dest, int numDestChannels, juce::int64 start, int count)
{
    if (!info.isValid() || count <= 0)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            juce::FloatVectorOperations::clear (dest[ch], std::max (0, count));

        return info.isValid();
    }

    const std::lock_guard<std::mutex> lock (decoderLock);

    // The PCM read writes every sample of dest itself; only the decoder's is cleared first.
    if (pcm.isValid() && readPcm (dest, numDestChannels, start, count))
        return true;

    for (int ch = 0; ch < numDestChannels; ++ch)
        juce::FloatVectorOperations::clear (dest[ch], count);

    if (decoder == nullptr)
        decoder = manager.openDecoder (*this);
    else
        manager.touchDecoder (*this);

    if (decoder == nullptr)
        return false;

    decoder->read (dest, std::min ({numDestChannels, 2, info.numChannels}), start, count);
    return true;
}

SharedAudioFile::PcmLayout SharedAudioFile::findPcmLayout (juce::InputStream& in, const AudioFileInfo& info)
{
    char riff[12]{};

    if (in.read (riff, 12) != 12 || std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return {};

    PcmLayout layout;
    bool formatSeen = false;

    // The chunks in order, up to the samples; a header the decoder reads differently is left to the decoder.
    for (int chunk = 0; chunk < 64; ++chunk)
    {
        char id[4]{};

        if (in.read (id, 4) != 4)
            return {};

        const auto size = (juce::int64) (juce::uint32)in.readInt();
        const auto contentStart = in.getPosition();

        if (std::memcmp (id, "fmt ", 4) == 0 && size >= 16)
        {
            auto tag = (juce::uint16)in.readShort();
            layout.numChannels = in.readShort();
            in.skipNextBytes (8); // rate, bytes per second
            const auto blockAlign = in.readShort();
            layout.bitsPerSample = in.readShort();

            if (tag == 0xfffe && size >= 40)
            {
                in.skipNextBytes (2);
                const auto validBits = in.readShort();
                in.skipNextBytes (4);
                tag = (juce::uint16)in.readShort(); // the sub-format's first two bytes
                tag = validBits == layout.bitsPerSample ? tag : 0;
            }

            if (tag != 1 || (layout.bitsPerSample != 16 && layout.bitsPerSample != 24) || layout.numChannels < 1 ||
                layout.numChannels > 2 || blockAlign != layout.bytesPerFrame())
                return {};

            formatSeen = true;
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            layout.dataStart = contentStart;
            layout.numFrames = size / layout.bytesPerFrame();

            if (!formatSeen || info.isFloatingPoint || layout.numFrames != info.lengthInSamples ||
                layout.numChannels != info.numChannels || layout.bitsPerSample != info.bitsPerSample)
                return {};

            return layout;
        }

        if (!in.setPosition (contentStart + size + (size & 1)))
            return {};
    }

    return {};
}

bool SharedAudioFile::readPcm (float* const* dest, int numDestChannels, juce::int64 start, int count)
{
    const auto first = std::max<juce::int64> (0, start);
    const auto last = std::min (start + count, pcm.numFrames);
    const auto numChannels = std::min ({numDestChannels, 2, pcm.numChannels});

    // Whatever lies outside the file, and the channels it does not have, is silence.
    auto clearOutside = [&] (juce::int64 from, juce::int64 to)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            const auto headEnd = ch < numChannels ? (int)juce::jlimit<juce::int64> (0, count, from - start) : count;
            juce::FloatVectorOperations::clear (dest[ch], headEnd);

            if (ch < numChannels)
                if (const auto tail = (int)juce::jlimit<juce::int64> (0, count, to - start); tail < count)
                    juce::FloatVectorOperations::clear (dest[ch] + tail, count - tail);
        }
    };

    if (first >= last || numChannels <= 0)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            juce::FloatVectorOperations::clear (dest[ch], count);

        return true;
    }

    // Without waiting: a pipe put in the file's place since it was opened reads as nothing instead of holding the
    // reader thread.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return false;

    clearOutside (first, last);

    const auto frameBytes = pcm.bytesPerFrame();
    const auto framesPerRead = (int)std::min<juce::int64> (last - first, (1 << 20) / frameBytes);
    // Four bytes to spare, so a 24-bit sample can be read as a whole 32-bit word.
    pcmBytes.resize ((size_t)(framesPerRead * frameBytes + 4));
    const auto* bytes = reinterpret_cast<const juce::uint8*> (pcmBytes.data());

    for (auto frame = first; frame < last;)
    {
        const auto n = (int)std::min<juce::int64> (framesPerRead, last - frame);
        const auto wanted = (ssize_t)n * frameBytes;
        ssize_t got = 0;

        while (got < wanted)
        {
            const auto r = ::pread (fd, pcmBytes.data() + got, (size_t)(wanted - got),
                                    (off_t)(pcm.dataStart + frame * frameBytes + got));

            if (r <= 0)
                break;

            got += r;
        }

        // A file cut short since it was opened reads as silence where its samples are gone, as with the decoder.
        std::fill (pcmBytes.begin() + got, pcmBytes.end(), (char)0);

        auto* left = dest[0] + (frame - start);

        if (pcm.bitsPerSample == 24 && numChannels == 2)
        {
            // Both channels in one pass over the bytes.
            decodeStereo24 (bytes, left, dest[1] + (frame - start), n);
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* out = dest[ch] + (frame - start);

                if (pcm.bitsPerSample == 24)
                    for (int i = 0; i < n; ++i)
                        out[i] = at24 (bytes + i * frameBytes + ch * 3);
                else
                    for (int i = 0; i < n; ++i)
                    {
                        const auto* b = bytes + i * frameBytes + ch * 2;
                        const auto v = (juce::int32) (((juce::uint32)b[0] << 16) | ((juce::uint32)b[1] << 24));
                        out[i] = (float)v * pcmScale;
                    }
            }
        }

        frame += n;
    }

    // Readers go on through a file, so the kernel is asked to bring in the next run as this one is used.
    if (last < pcm.numFrames)
        ::posix_fadvise (fd, (off_t)(pcm.dataStart + last * frameBytes),
                         (off_t)(std::min<juce::int64> (last - first, pcm.numFrames - last) * frameBytes),
                         POSIX_FADV_WILLNEED);

    ::close (fd);
    return true;
}

bool SharedAudioFile::isUnchangedOnDisk() const
{
    return file.getSize() == sizeOnDisk && file.getLastModificationTime() == modifiedOnDisk;
}

} // namespace engine
