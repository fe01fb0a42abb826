#include "platform/audio/AudioClip.h"

#include <utility>

namespace platform {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples) {
    // Samples without a usable rate cannot be played; such a clip holds nothing.
    if (sampleRate <= 0) samples.clear();
    m_data = std::make_shared<const Data>(Data{std::move(name), sampleRate, std::move(samples)});
}

const std::string& AudioClip::Name() const {
    static const std::string none;
    return m_data ? m_data->name : none;
}

std::span<const float> AudioClip::Samples() const {
    if (!m_data) return {};
    return m_data->samples;
}

float AudioClip::Length() const {
    if (IsEmpty()) return 0;
    return static_cast<float>(m_data->samples.size()) / static_cast<float>(m_data->sampleRate);
}

}  // namespace platform
