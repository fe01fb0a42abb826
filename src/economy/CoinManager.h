#pragma once
#include "platform/core/Component.h"

#include <cstdint>

/// The currency store service. Its operations come with the economy step; here it is registered with the
/// service registry and carries its content value.
class CoinManager : public platform::Component {
public:
    static constexpr const char* PPK_TOTALCURRENCY = "TOTALCURRENCY";

    int32_t initialCurrency = 0;  // the total while nothing is stored

    /// The stored coin total, `initialCurrency` while nothing is stored; never cached.
    int32_t TotalCurrency() const;
};
