#pragma once

namespace platform {

class Transform;

/// Told when a transform it watches changes: written, re-parented, or moved with a transform above it. One
/// change tells it at least once; writes that follow before Transform::ChangesSeen may tell it nothing more.
class TransformWatcher {
public:
    virtual void TransformChanged(Transform& changed) = 0;

protected:
    ~TransformWatcher() = default;
};

}  // namespace platform
