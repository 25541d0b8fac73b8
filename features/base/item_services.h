#pragma once
// What the social modules ask of the item modules (features/social never
// includes features/items): clearing the item cooldowns, the quiz's
// question flag and its screen effect. The item modules answer through the
// hub; until then each call logs once that it is not there and does nothing.
class ItemServices {
public:
    virtual ~ItemServices() = default;
    virtual void ClearCoolDowns();
    virtual void SetQuestionActive(bool active);
    virtual void PlayQuizScreenEffect(int effectId);
};

// The caller keeps ownership; null restores the default.
void SetItemServices(ItemServices* services);
ItemServices& GetItemServices();
