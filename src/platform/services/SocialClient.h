#pragma once
#include <functional>
#include <vector>

namespace platform {

/// The social-network service client. Initialising finishes later, like a network round trip: the
/// callback runs on the next `Pump()`, which the runner calls once per frame.
class SocialClient {
public:
    static SocialClient& Instance();
    /// Gives the shared client a fresh state in place (tests); references to it stay valid.
    static void ResetInstance();

    /// Starts initialising; `onInitialised` runs once, on the next pump, after the client is initialised.
    void Initialise(std::function<void()> onInitialised);
    bool IsInitialized() const { return m_initialised; }
    /// Records an app activation; the service only counts the ones made while initialised.
    void ActivateApp();
    /// Finishes a pending initialisation and runs the callbacks waiting for it.
    void Pump();

    bool IsInitialising() const { return !m_pending.empty(); }
    /// Activations made while initialised.
    int Activations() const { return m_activations; }
    /// Activations made before initialisation had finished; the service drops these.
    int DroppedActivations() const { return m_droppedActivations; }

private:
    bool m_initialised = false;
    int m_activations = 0;
    int m_droppedActivations = 0;
    std::vector<std::function<void()>> m_pending;
};

}  // namespace platform
