#pragma once
// The custom buffers of the widgets that draw game pictures (hooks 23-25):
// each kind has a fixed record of named int32 fields that the UI script
// fills and reads as a table or a "buffervalue" tree; and the tree controls
// whose nodes are typed lists (hooks 26, 27).
#include <cstdint>

#include "ui/widget/widget.h"

struct lua_State;
struct UiBufferValueRecord;
struct UiTreeChildQuery;
struct UiTreePath;

// The record of a kind: its size in bytes and its fields in order (the
// last field of kind 0, "bdrawtips", is one byte).
struct CustomBufferLayout {
    int kind = 0;
    int size = 0;
    int firstField = 0;  // the byte at which the named fields start
    const char* const* fields = nullptr;
    int fieldCount = 0;
};
// Null for kinds without a record.
const CustomBufferLayout* FindCustomBufferLayout(int kind);
// The bytes a drawn kind needs (0 for kinds that read nothing).
int CustomDrawSize(int kind);

// Grows the block to size when it is smaller (zeroing the whole block) and
// sets the size in use; shrinking keeps the data. Returns the block.
uint8_t* GrowCustomBuffer(CustomBuffer& buffer, int size);
// Field i of a grown buffer (0 past its end).
int32_t CustomBufferField(const CustomBuffer& buffer, int i);
void SetCustomBufferField(CustomBuffer& buffer, int i, int32_t value);

// Hook 24: pushes a table of the widget's fields (empty for kinds without a record).
int HookGetCustomBuffer(lua_State* L, WIDGET* widget);
// Hook 23: reads the fields from the table on top of the stack.
int HookSetCustomBuffer(lua_State* L, WIDGET* widget);
// Hook 25: the fields present as numbers in the "buffervalue" tree.
int HookSetBufferValue(const UiBufferValueRecord& record, WIDGET* widget);

// Hook 26: the children of a typed tree node; hook 27: the path to a node.
int HookFillTreeNode(UiTreeChildQuery& query);
int HookFindTreePath(UiTreePath& path, WIDGET* tree);
