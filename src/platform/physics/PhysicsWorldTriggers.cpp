// Trigger reports: after the step, the volume pairs that overlap exactly are compared with those of the last
// step; pairs that ended are reported as leaving, then pairs that began as entering, each in creation order
// of the two volumes, and only then delivered.
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <iterator>

namespace platform {

using namespace detail;

bool PhysicsWorld::Impl::FindReports() {
    volumeBroadphase.calculateOverlappingPairs(nullptr);
    began.clear();
    ended.clear();
    size_t overlapping = 0;
    btBroadphasePairArray& all = volumeBroadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < all.size(); ++i) {
        auto* a = static_cast<VolumeRecord*>(all[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<VolumeRecord*>(all[i].m_pProxy1->m_clientObject);
        bool begins = false, ends = false;
        if (Overlapping(all[i], *a, *b, boundsRevision, begins, ends)) ++overlapping;
        if (begins) began.push_back(Entry(all[i]));
        if (ends) ended.push_back(Entry(all[i]));
    }
    reports.clear();
    if (overlapping + ended.size() == pairs.size() + began.size()) {
        // Every pair of the last step is still here unless it ended: the new list is the old one less the
        // ended pairs, with the new ones merged in.
        if (began.empty() && ended.empty()) return false;
        std::sort(began.begin(), began.end());
        std::sort(ended.begin(), ended.end());
        for (const PairEntry& p : ended) AddReports(reports, p, false);
        for (const PairEntry& p : began) AddReports(reports, p, true);
        kept.clear();
        std::set_difference(pairs.begin(), pairs.end(), ended.begin(), ended.end(), std::back_inserter(kept));
        current.clear();
        std::merge(kept.begin(), kept.end(), began.begin(), began.end(), std::back_inserter(current));
        pairs.swap(current);
        return true;
    }
    current.clear();
    for (int i = 0; i < all.size(); ++i)
        if (reinterpret_cast<uintptr_t>(all[i].m_internalInfo1) & 1) current.push_back(Entry(all[i]));
    std::sort(current.begin(), current.end());
    Diff();
    return true;
}

inline bool PhysicsWorld::Impl::Overlapping(btBroadphasePair& pair, const VolumeRecord& a,
                                            const VolumeRecord& b, uint64_t revision, bool& began,
                                            bool& ended) {
    auto known = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
    uintptr_t at = known >> 1;
    bool was = known & 1;
    if (known != 0 && a.boundsRevision <= at && b.boundsRevision <= at) return was;
    bool overlapping = BoundsOverlap(a, b) && ObbOverlap(a.obb, b.obb);
    began = overlapping && !was;
    ended = !overlapping && was;
    // Bullet's pair has a spare pointer-sized field: it carries the revision and the last answer, not an
    // address. NOLINTNEXTLINE(performance-no-int-to-ptr)
    pair.m_internalInfo1 = reinterpret_cast<void*>((static_cast<uintptr_t>(revision) << 1) | overlapping);
    return overlapping;
}

inline PairEntry PhysicsWorld::Impl::Entry(const btBroadphasePair& pair) {
    auto* a = static_cast<VolumeRecord*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<VolumeRecord*>(pair.m_pProxy1->m_clientObject);
    if (a->serial > b->serial) std::swap(a, b);
    return {a->serial, b->serial, a, b};
}

void PhysicsWorld::Impl::AddReports(std::vector<Report>& out, const PairEntry& p, bool enter) {
    out.push_back({Ref<GameObject>(p.a->object), Ref<Collider>(p.b->collider), enter});
    out.push_back({Ref<GameObject>(p.b->object), Ref<Collider>(p.a->collider), enter});
}

void PhysicsWorld::Impl::Diff() {
    reports.clear();
    enterReports.clear();
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < current.size()) {
        if (j == current.size() || (i < pairs.size() && pairs[i] < current[j])) {
            AddReports(reports, pairs[i++], false);
        } else if (i == pairs.size() || current[j] < pairs[i]) {
            AddReports(enterReports, current[j++], true);
        } else {
            ++i;
            ++j;
        }
    }
    reports.insert(reports.end(), enterReports.begin(), enterReports.end());
    pairs.swap(current);
}

void PhysicsWorld::Impl::Deliver(Scene& scene) {
    // The list is a copy: reports may switch volumes, hide objects or start other queries.
    std::vector<Report> list;
    list.swap(reports);
    for (const auto& r : list) {
        scene.RunStarts();
        GameObject* o = r.receiver.Get();
        if (!o || !o->activeInHierarchy() || o->IsDestroying()) continue;
        receivers.clear();
        for (auto& c : o->components()) receivers.emplace_back(c.get());
        for (auto& ref : receivers) {
            o = r.receiver.Get();
            Collider* other = r.other.Get();
            if (!o || !o->activeInHierarchy() || o->IsDestroying() || !other) break;
            Component* c = ref.Get();
            if (!c) continue;
            if (r.enter)
                c->OnTriggerEnter(*other);
            else
                c->OnTriggerExit(*other);
        }
    }
    list.clear();
    if (reports.empty()) reports.swap(list);  // keep the storage for the next step
}

}  // namespace platform
