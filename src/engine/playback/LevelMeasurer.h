#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace engine
{

/** Measures peak levels on the audio thread for meters read on the message thread.

    The audio thread calls processBuffer, which raises each registered client's peaks with a bounded
    compare-exchange; a meter reads and clears its client. Clients are added and removed on the message thread;
    the client list is a fixed array of atomics, so the audio thread never locks or allocates.
*/
class LevelMeasurer
{
public:
    LevelMeasurer() = default;
    ~LevelMeasurer();

    /** One meter's view: up to 8 channels of linear peaks and overload flags. */
    class Client
    {
    public:
        static constexpr int maxChannels = 8;

        Client() = default;

        /** [message] The peak since the last read in dB (and clears it), or -100 when nothing was measured. */
        float getAndClearAudioLevel (int channel) noexcept;

        /** [message] Whether the channel went over 0 dBFS since the last read (and clears it). */
        bool getAndClearOverload (int channel) noexcept;

        /** [audio] Raises the peak of a channel. */
        void raisePeak (int channel, float linearPeak) noexcept;

        /** Clears every channel. */
        void reset() noexcept;

    private:
        std::array<std::atomic<float>, maxChannels> peaks{};
        std::array<std::atomic<bool>, maxChannels> overloads{};
        std::array<std::atomic<bool>, maxChannels> measured{};

        JUCE_DECLARE_NON_COPYABLE (Client)
    };

    /** [message] A client receives every block measured after it is added. At most maxClients at once.
        After removeClient returns the audio thread no longer touches the client, so it may be deleted. */
    void addClient (Client&);
    void removeClient (Client&);

    /** [audio] Measures numSamples of each channel from startSample. */
    void processBuffer (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** [audio] Measures raw channel pointers. */
    void processChannels (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** [audio] Gives every client the same peak for a channel (a meter fed from elsewhere). */
    void raisePeak (int channel, float linearPeak) noexcept;

    /** [any] Whether any meter reads this one; without one, measuring is skipped. */
    bool hasClients() const noexcept;

    static constexpr int maxClients = 16;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeasurer)

private:
    std::array<std::atomic<Client*>, maxClients> clients{};
    std::atomic<int> audioThreadsInside{0};

    JUCE_DECLARE_NON_COPYABLE (LevelMeasurer)
};

} // namespace engine
