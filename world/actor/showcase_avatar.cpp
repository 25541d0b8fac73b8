#include "world/actor/showcase_avatar.h"

#include "world/actor/actor_mgr.h"

AvatarSprite* GetShowcaseAvatar(ActorMgr& actors, int race, int gender, int head, int hair, const int32_t looks[12],
                                const int32_t /*colours*/[12]) {
    // A figure is its body and looks: nothing of the bag dresses it.
    static const int32_t kNoItems[ActorMgr::kPreviewLooks] = {};
    return actors.GetPreviewAvatar(race, gender, head, hair, looks, kNoItems);
}
