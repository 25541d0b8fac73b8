#pragma once
// The sprite's view of an actor template: what AvatarSprite needs of a body
// (its actions and ride action), built once per template and kept while the
// template table lives.
#include "gfx/avatar_sprite.h"

class CActorTemplate;
class CActorTemplateTable;

// Null for a null template.
const AvatarTemplateView* ActorTemplateView(const CActorTemplate* tmpl);
// Installs the sprite's template lookup by id over a table (null: none) and
// forgets the views of the previous one.
void InstallActorTemplateViews(CActorTemplateTable* table);
