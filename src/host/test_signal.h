// Built-in stereo test signals, so the host runs without a WAV file or a sound card.
#pragma once
#include <string>

#include "host/player_spectrum.h"

namespace quarn {

// "music": 120 beats a minute of kick drum, bass line, an arpeggio that climbs through the
//          six bands (panned left and right in turn) and hi-hat noise.
// "sweep": one sine gliding from 40 Hz to 1800 Hz and back, louder on the left.
// "silence": all zero.
bool MakeTestSignal(const std::string& name, double seconds, int32_t sampleRate, Pcm& pcm,
                    std::string& error);

}  // namespace quarn
