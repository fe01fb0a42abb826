#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

/// Base of everything a Ref can point at: game objects and components. Each live object owns a slot in a
/// process-wide table; destroying it bumps the slot's generation so that every Ref to it reads as none.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t SlotIndex() const { return m_slot; }
    uint32_t Generation() const { return m_generation; }

    /// The live object in a slot with that generation, or nullptr. Inline: every Ref read comes here.
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        const std::vector<SlotEntry>& slots = Slots();
        if (slot >= slots.size()) return nullptr;
        const SlotEntry& s = slots[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    /// Slots currently in use; lets tests and benchmarks see leaks.
    static size_t LiveCount();

private:
    struct SlotEntry {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // The table lives for the whole process; it is a function-local static so that objects with static
    // storage duration in tests can still be created safely.
    static std::vector<SlotEntry>& Slots() {
        static std::vector<SlotEntry> slots;
        return slots;
    }

    uint32_t m_slot;
    uint32_t m_generation;
};

/// A handle to an object that reads as none once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            const Object* base = object;
            m_slot = base->SlotIndex();
            m_generation = base->Generation();
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (m_generation == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(m_slot, m_generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;  // 0 never names a live object
};

}  // namespace platform
