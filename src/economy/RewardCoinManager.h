#pragma once
#include "platform/core/Component.h"

/// The animated coin transfer service; its transfers come with the economy step. It lives on the registry's
/// object so that transfers survive reloads.
class RewardCoinManager : public platform::Component {};
