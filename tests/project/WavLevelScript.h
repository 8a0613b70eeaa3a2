#pragma once

/** A python3 script over a 16- or 24-bit WAV file that prints "peak onset": the peak in dBFS and the first time in
    seconds where the level passes a tenth of -12 dBFS (-1 when it never does). */
inline constexpr const char* wavLevelScript = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1])
width, rate = w.getsampwidth(), w.getframerate()
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8)
if width == 3:
    b = raw.reshape(-1, 3).astype(np.int32)
    x = (b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)); x = np.where(x >= 1 << 23, x - (1 << 24), x) / float(1 << 23)
else:
    x = np.frombuffer(raw.tobytes(), dtype=np.int16) / 32768.0
peak = np.max(np.abs(x)) if x.size else 0.0
over = np.nonzero(np.abs(x) > 0.025)[0]
print('%.2f %.4f' % (20 * np.log10(max(peak, 1e-12)), over[0] / w.getnchannels() / rate if over.size else -1))
)";
