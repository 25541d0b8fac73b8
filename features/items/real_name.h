#pragma once
// The real-name notice: the server tells an account that has not completed
// the operator's real-name authentication (message 1115); the UI asks for
// the flag (GetRealnameauthIsShow) and may open the page. Nothing is
// enforced. Leaving the world clears the flag.
#include <cstdint>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

class RealNameAuth final : public FeatureModule, public WorldMessageFeatures {
public:
    RealNameAuth();
    ~RealNameAuth() override;

    const char* Name() const override { return "RealNameFlag"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void OnLeaveWorld() override { showNotice = 0; }
    void OnReturnToLogin() override { showNotice = 0; }
    void OnRunEnd() override { showNotice = 0; }

    void SetRealNameNotice() override { showNotice = 1; }

    int32_t showNotice = 0;
};
