#pragma once

namespace platform {

/// Implemented by a component whose object carries things (a racer). Whatever hangs below one of that
/// object's parts (the logs stacked on its back, the axe in its hand) is carried: it lies in the carrier's
/// shadow and casts none of its own. The carrier's direct parts (its body) still cast theirs.
class Carrier {
public:
    virtual ~Carrier() = default;

protected:
    Carrier() = default;
    Carrier(const Carrier&) = default;
    Carrier& operator=(const Carrier&) = default;
};

}  // namespace platform
