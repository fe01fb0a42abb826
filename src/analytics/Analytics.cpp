/*
 * Reports an app activation from two places, the end of client initialisation and each return from
 * pause, both only while the client says it is initialised.
 */
#include "analytics/Analytics.h"

#include "platform/services/RuntimePlatform.h"
#include "platform/services/SocialClient.h"

void Analytics::Awake() {
    if (platform::CurrentPlatform() == platform::RuntimePlatform::IPhone)
        platform::SetTargetFrameRate(IPhoneFrameRate);
    // The client may finish after this component is gone; the callback then does nothing.
    platform::Ref<Analytics> self(*this);
    platform::SocialClient::Instance().Initialise([self] {
        if (Analytics* a = self.Get()) a->InitCallback();
    });
}

void Analytics::InitCallback() {
    platform::SocialClient& social = platform::SocialClient::Instance();
    if (social.IsInitialized()) social.ActivateApp();
}

void Analytics::OnApplicationPause(bool paused) {
    if (paused) return;
    platform::SocialClient& social = platform::SocialClient::Instance();
    // A resume that comes before initialisation ends is skipped here; InitCallback then makes the
    // first report.
    if (social.IsInitialized()) social.ActivateApp();
}
