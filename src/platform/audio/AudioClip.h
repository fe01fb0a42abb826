#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// A sound: mono float samples in -1..1 at a sample rate. Copies share the same immutable samples, so
/// a clip is cheap to hand around; two clips compare equal when they share them.
class AudioClip {
public:
    AudioClip() = default;
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);

    /// Empty for a clip that holds nothing.
    const std::string& Name() const;
    int SampleRate() const { return m_data ? m_data->sampleRate : 0; }
    std::span<const float> Samples() const;
    /// Seconds.
    float Length() const;
    bool IsEmpty() const { return !m_data || m_data->samples.empty(); }

    friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.m_data == b.m_data; }

private:
    struct Data {
        std::string name;
        int sampleRate = 0;
        std::vector<float> samples;
    };
    std::shared_ptr<const Data> m_data;
};

}  // namespace platform
