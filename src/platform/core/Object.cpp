/*
 * Gives each object a table slot when it is built and takes the slot back when it is destroyed,
 * for reuse by a later object.
 */
#include "platform/core/Object.h"

#include <vector>

namespace platform {
namespace {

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
    SlotEntry& slot = Slots()[m_slot];
    // A slot at generation 1 moves to 2 below, so an old Ref holding 1 still fails after reuse.
    slot.object = nullptr;
    // Generation 0 is reserved for "none"; skip it when the counter wraps.
    if (++slot.generation == 0) slot.generation = 1;
    FreeSlots().push_back(m_slot);
    --g_live;
}

size_t Object::LiveCount() { return g_live; }

}  // namespace platform
