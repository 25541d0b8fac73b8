/*
 * Holds one pointer to the current item services. It starts at a built-in default whose methods
 * only log, so GetItemServices has an object to return even before SetItemServices is called.
 */
#include "features/base/item_services.h"

#include "core/log.h"

namespace {
ItemServices g_noServices;
ItemServices* g_services = &g_noServices;
}  // namespace

// LogError writes each distinct text once.
void ItemServices::ClearCoolDowns() { LogError("ItemServices.ClearCoolDowns not available"); }
void ItemServices::SetQuestionActive(bool) { LogError("ItemServices.SetQuestionActive not available"); }
void ItemServices::PlayQuizScreenEffect(int) { LogError("ItemServices.PlayQuizScreenEffect not available"); }

// The pointer is borrowed, so a provider must pass null here before it is destroyed.
void SetItemServices(ItemServices* services) { g_services = services ? services : &g_noServices; }
ItemServices& GetItemServices() { return *g_services; }
