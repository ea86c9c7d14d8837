#pragma once

#include "platform/providers/element.h"
#include "platform/providers/ref.h"

#include <functional>
#include <utility>

namespace vprov::detail {

// What every provider kind holds: a name for debugging, the create function and the options.
template <class Created>
class ProviderDefinition {
  public:
    using Create = std::function<Created(Ref&)>;

    ProviderDefinition(const char* name, Create create, Options options = {})
        : name_(name), create_(std::move(create)), options_(options) {}
    ProviderDefinition(const ProviderDefinition&) = delete;
    ProviderDefinition& operator=(const ProviderDefinition&) = delete;

    const char* name() const { return name_; }
    const Create& create() const { return create_; }
    const Options& options() const { return options_; }

  private:
    const char* name_;
    Create create_;
    Options options_;
};

}  // namespace vprov::detail
