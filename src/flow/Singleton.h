#pragma once
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

/// Base of the components of which one instance exists per loaded scene. The instance registers itself in
/// its creation step and leaves the slot in its destruction step; a second one only logs an error.
template <class T>
class Singleton : public platform::Component {
public:
    static constexpr const char* SecondInstanceError =
        "[Singleton] Trying to instantiate a second instance of a singleton class";

    /// The registered instance, or null (also once its object has been destroyed).
    static T* Instance() { return instance.Get(); }
    static bool IsInitialized() { return instance.Get() != nullptr; }

    void Awake() final {
        if (instance) {
            // The newcomer stays in the scene, unregistered.
            platform::Log::Error(SecondInstanceError);
            return;
        }
        instance = static_cast<T*>(this);
    }

    void OnDestroy() final {
        if (instance.Get() == this) instance = nullptr;
    }

private:
    static inline platform::Ref<T> instance;
};
