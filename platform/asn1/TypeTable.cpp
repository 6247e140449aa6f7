#include "platform/asn1/TypeTable.h"

namespace asn1 {

namespace tables {
extern const ModuleTable* const kModules[];
extern const uint32_t kModuleCount;
extern const PduDesc kPdus[];
extern const uint32_t kPduCount;
} // namespace tables

namespace {

const ModuleTable* ModuleOf(TypeRef type) {
    uint32_t module = type >> 16;
    if (module == 0 || module > tables::kModuleCount)
        return nullptr;
    return tables::kModules[module - 1];
}

} // namespace

const TypeDesc* FindType(TypeRef type) {
    const ModuleTable* module = ModuleOf(type);
    uint32_t index = type & 0xFFFF;
    if (!module || index >= module->typeCount)
        return nullptr;
    return &module->types[index];
}

const ItemDesc* FindItem(TypeRef type, uint32_t index) {
    const TypeDesc* desc = FindType(type);
    if (!desc || index >= static_cast<uint32_t>(desc->rootCount) + desc->extCount)
        return nullptr;
    const ModuleTable* module = ModuleOf(type);
    uint32_t item = desc->firstItem + index;
    return item < module->itemCount ? &module->items[item] : nullptr;
}

const PduDesc* FindPdu(ModuleId module, int number) {
    for (uint32_t i = 0; i < tables::kPduCount; ++i)
        if (tables::kPdus[i].module == module && tables::kPdus[i].number == number)
            return &tables::kPdus[i];
    return nullptr;
}

} // namespace asn1
