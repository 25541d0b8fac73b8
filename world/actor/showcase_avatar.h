#pragma once
// The figures of the pages outside the world: the character choice, the
// title's showcase and the hair choice.
#include <cstdint>

class ActorMgr;
class AvatarSprite;

// A figure of that race, gender, head (hair colour, attribute 57), hair
// (style, attribute 41) and 12 looks: the actor manager's cached figure of
// that gender, head, hair and looks, else a new one of the body the gender
// and look 7 choose, kept in the same cache as the outfit preview. The look
// colours are the character list's; the parts draw in their own colours.
AvatarSprite* GetShowcaseAvatar(ActorMgr& actors, int race, int gender, int head, int hair, const int32_t looks[12],
                                const int32_t colours[12]);
