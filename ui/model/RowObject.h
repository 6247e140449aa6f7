#pragma once

#include <memory>
#include <typeinfo>

// The object a row shows (a call, a registration, an alert, an endpoint, a stream), with the
// type it was listed as. The row shares ownership, so an object lives as long as any list
// shows it; rows are found by the object's address, never by their text.
struct RowObject {
    std::shared_ptr<void> object;
    const std::type_info* type = nullptr;

    template <class T>
    static RowObject Of(std::shared_ptr<T> pointer) {
        RowObject row;
        if (pointer)
            row.type = &typeid(T);
        row.object = std::move(pointer);
        return row;
    }

    // The object as a T, or null when there is none or it was listed as another type.
    template <class T>
    std::shared_ptr<T> As() const {
        if (!object || !type || *type != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }

    const void* Key() const { return object.get(); }
    explicit operator bool() const { return object != nullptr; }
};
