#pragma once

#include <cstddef>
#include <tuple>

namespace tarn {

// One member of a hook struct and its name, as the struct's Hooks() table lists it.
template <class S, class M> struct THookMember
{
    using Struct = S;
    using Type = M;
    const char *Name;
    M S::*Member;
};
template <class S, class M> THookMember(const char *, M S::*) -> THookMember<S, M>;

// A hook struct names its members once, in `static constexpr auto Hooks()` returning a tuple of
// THookMember; the composition test walks that table. True when the table accounts for every
// byte of the struct, so a member added without its line fails the struct's static_assert.
template <class S> constexpr bool ListsEveryHook()
{
    const std::size_t listed = std::apply(
        [](auto... member) {
            return (std::size_t(0) + ... + sizeof(typename decltype(member)::Type));
        },
        S::Hooks());
    return listed == sizeof(S);
}

} // namespace tarn
