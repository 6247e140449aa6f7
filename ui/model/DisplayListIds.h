#pragma once

#include <cstdint>

// The "%08x" by which the view's log lines name an object.
inline unsigned ObjectId(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object));
}
