#pragma once
#include <cstdint>

namespace platform {

/// The count of writes to watched fields (below), one for every type and scene of the process. Scenes run on
/// the process's one game thread (parallel level sweeps are separate processes), so it is a plain count.
class WatchedWrites {
public:
    static uint64_t Count() { return s_count; }

protected:
    static inline uint64_t s_count = 0;
};

/// A field that counts its writes: it reads and is written like the plain value, and every write moves the
/// one count of WatchedWrites. A system that mirrors such fields (the physics world copies collider boxes
/// and object layers) compares them all again only when the count has moved, instead of on every step.
template <class T>
class Watched : public WatchedWrites {
public:
    Watched() = default;
    Watched(const T& value) : m_value(value) {}  // NOLINT(google-explicit-constructor): stands for a T
    Watched(const Watched&) = default;
    Watched& operator=(const Watched& other) { return *this = other.m_value; }
    Watched& operator=(const T& value) {
        m_value = value;
        ++s_count;
        return *this;
    }
    operator const T&() const { return m_value; }  // NOLINT(google-explicit-constructor)
    const T& get() const { return m_value; }

private:
    T m_value{};
};

}  // namespace platform
