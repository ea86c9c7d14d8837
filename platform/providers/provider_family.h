/*
 * Maps each argument to its own lazily made provider of kind P. The provider's create function is
 * the family's create with that argument bound, and each member is stored behind a unique_ptr so
 * its address, and thus its element in every container, stays the same for the family's life.
 */
#pragma once

#include "platform/providers/element.h"
#include "platform/providers/ref.h"

#include <QHash>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace vprov {

template <class T>
class StateProvider;
template <class N>
class StateNotifierProvider;
template <class T>
class FutureProvider;
template <class T>
class StreamProvider;

namespace detail {

// Prefers std::hash for the argument and falls back to qHash with seed 0 for Qt types that have no
// std::hash.
template <class Arg>
struct ArgHash {
    std::size_t operator()(const Arg& arg) const {
        if constexpr (requires { std::hash<Arg>{}(arg); }) {
            return std::hash<Arg>{}(arg);
        } else {
            return static_cast<std::size_t>(qHash(arg, std::size_t{0}));
        }
    }
};

}  // namespace detail

// One provider of kind P per argument; equal arguments give the same provider. Members are made
// on first use and kept for the family's life (their elements still follow the options).
template <class Arg, class P>
class ProviderFamily {
  public:
    using Create = std::function<typename P::Created(Ref&, const Arg&)>;

    ProviderFamily(const char* name, Create create, Options options = {})
        : name_(name), create_(std::move(create)), options_(options) {}
    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    // const but fills the mutable map, so any const family can hand out members; the returned
    // reference stays valid because rehashing moves only the unique_ptr, not the provider.
    const P& operator()(const Arg& arg) const {
        auto it = members_.find(arg);
        if (it == members_.end()) {
            auto member = std::make_unique<const P>(
                name_, [create = create_, arg](Ref& ref) { return create(ref, arg); }, options_);
            it = members_.emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

    const char* name() const { return name_; }

  private:
    const char* name_;
    Create create_;
    Options options_;
    // Equal arguments hash and compare equal here, so they give the same member.
    mutable std::unordered_map<Arg, std::unique_ptr<const P>, detail::ArgHash<Arg>> members_;
};

template <class Arg, class T>
using StateProviderFamily = ProviderFamily<Arg, StateProvider<T>>;
template <class Arg, class N>
using StateNotifierProviderFamily = ProviderFamily<Arg, StateNotifierProvider<N>>;
template <class Arg, class T>
using FutureProviderFamily = ProviderFamily<Arg, FutureProvider<T>>;
template <class Arg, class T>
using StreamProviderFamily = ProviderFamily<Arg, StreamProvider<T>>;

}  // namespace vprov
