#include "platform/core/Object.h"

#include <vector>

namespace platform {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// The table lives for the whole process; it is a function-local static so that objects with static storage
// duration in tests can still be created safely.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
size_t g_live = 0;

}  // namespace

Object::Object() {
    auto& slots = Slots();
    auto& free = FreeSlots();
    if (!free.empty()) {
        m_slot = free.back();
        free.pop_back();
    } else {
        m_slot = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[m_slot].object = this;
    m_generation = slots[m_slot].generation;
    ++g_live;
}

Object::~Object() {
    Slot& slot = Slots()[m_slot];
    slot.object = nullptr;
    // Generation 0 is reserved for "none"; skip it when the counter wraps.
    if (++slot.generation == 0) slot.generation = 1;
    FreeSlots().push_back(m_slot);
    --g_live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    auto& slots = Slots();
    if (slot >= slots.size()) return nullptr;
    const Slot& s = slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return g_live; }

}  // namespace platform
