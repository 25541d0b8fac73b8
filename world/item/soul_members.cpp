/*
 * Keeps the facts of the soul kinds in a constant table and finds a row by using the kind's value
 * as the index, without a search.
 */
#include "world/item/soul_members.h"

// The lookup does not check a row's own kind, so the order matters: NeckRing has the value 2 and
// must stay the third row.
const SoulMemberRow kSoulMembers[kSoulMemberCount] = {
    {SoulItemKind::ShoeRing, "ShoeRing", "鞋灵", 9, 14924, 22, 0, 24640, "您是否确认为该装备进行鞋灵操作?",
     "请用鼠标双击一个鞋子进行鞋灵操作!", "鞋灵未解封!"},
    {SoulItemKind::FaceSoul, "FaceSoul", "面灵", 1, 42645, 29, 3, 47490, "您是否确认为该装备进行面灵操作?",
     "请用鼠标双击一个面具进行面灵操作!", "面灵未解封!"},
    {SoulItemKind::NeckRing, "NeckRing", "项灵", 3, 14912, 28, 2, 24608, "您是否确认为该装备进行项灵操作?",
     "请用鼠标双击一个项链进行项灵操作!", "项灵未解封!"},
    {SoulItemKind::CapSoul, "CapSoul", "帽灵", 2, 25095, 30, 4, 47004, "您是否确认为该装备进行帽灵操作?",
     "请用鼠标双击一个帽子进行帽灵操作!", "帽灵未解封!"},
    {SoulItemKind::GloveSoul, "GloveSoul", "拳灵", 6, 42012, 25, 1, 47028, "您是否确认为该装备进行拳灵操作?",
     "请用鼠标双击一个手套进行拳灵操作!", "拳灵未解封!"},
    {SoulItemKind::WingSoul, "WingSoul", "羽灵", 10, 42656, 26, 5, 47501, "您是否确认为该装备进行羽灵操作?",
     "请用鼠标双击一个背包进行羽灵操作!", "羽灵未解封!"},
    {SoulItemKind::ClothSoul, "ClothSoul", "衣灵", 8, 42984, 27, 6, 29874, "您是否确认为该装备进行衣灵操作?",
     "请用鼠标双击一个衣服进行衣灵操作!", "衣灵未解封!"},
};

const SoulMemberRow& SoulMember(SoulItemKind kind) {
    const int i = static_cast<int>(kind);
    // Count is 7, fails the bound and gives the ShoeRing row.
    return kSoulMembers[i >= 0 && i < kSoulMemberCount ? i : 0];
}
