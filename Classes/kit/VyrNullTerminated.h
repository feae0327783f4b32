#pragma once
// Null-terminated argument lists, the kit's way of passing "this item, that
// item, ..., nullptr" (menus, arrays, sequences, spawns).
//
// We take them as variadic templates rather than C varargs: the compiler
// then checks that every argument is a pointer of the right kind and that
// the list really ends in nullptr, so a forgotten terminator or a stray
// integer is a compile error instead of a read past the end of the stack.
// The call shapes stay the same: `btnAdd(item, parent, 100, 200, nullptr)`.
//
// Like a null-terminated list, reading stops at the first null pointer:
// anything after it is ignored.

#include <cstddef>
#include <type_traits>
#include <vector>

namespace tavolin {

namespace vyr_detail {

// --- types ------------------------------------------------------------------------

template <class... Args>
struct LastIsNullptr : std::false_type {};
template <class A>
struct LastIsNullptr<A> : std::is_null_pointer<A> {};
template <class A, class B, class... Rest>
struct LastIsNullptr<A, B, Rest...> : LastIsNullptr<B, Rest...> {};

/// Every argument converts to T* and the last one is the literal nullptr.
template <class T, class... Args>
concept NullTerminatedListOf = sizeof...(Args) >= 1 &&
                               (std::is_convertible_v<Args, T*> && ...) && LastIsNullptr<Args...>::value;

// --- public functions ---------------------------------------------------------------

/// The pointers before the first null, in order.
template <class T, class... Args>
requires NullTerminatedListOf<T, Args...>
[[nodiscard]] std::vector<T*> collectUntilNull(Args... args) {
    std::vector<T*> out;
    bool open = true;
    auto take = [&](T* p) {
        if (!open) return;
        if (!p) {
            open = false;
            return;
        }
        out.push_back(p);
    };
    (take(static_cast<T*>(args)), ...);
    return out;
}

/// `first` followed by the pointers of `rest` up to the first null; nothing
/// at all when `first` is null.
template <class T>
[[nodiscard]] std::vector<T*> firstThenUntilNull(T* first, const std::vector<T*>& rest) {
    std::vector<T*> out;
    if (!first) return out;
    out.push_back(first);
    for (T* p : rest) {
        if (!p) break;
        out.push_back(p);
    }
    return out;
}

}  // namespace vyr_detail

}  // namespace tavolin
