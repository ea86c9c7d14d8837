#pragma once

#include <memory>

#include "platform/cloud/cloud_options.h"

namespace vcloud {

// The cloud app: checked options for the document store's client. There is at most one
// default app per process, made at start-up from the deployment's settings.
class CloudApp {
  public:
    // None when the options do not hold: an API key of 39 of [A-Za-z0-9_-], a sender id of
    // digits, an app id and a project id, and a document store address that can be fetched.
    static std::shared_ptr<CloudApp> create(const CloudOptions& options);

    // Makes the default app from the options unless one exists; true when one exists after.
    static bool initializeDefault(const CloudOptions& options);
    // The default app, or null when none was made.
    static std::shared_ptr<CloudApp> defaultApp();
    // Forgets the default app (for a test that starts again).
    static void deleteDefault();

    const CloudOptions& options() const { return options_; }

    explicit CloudApp(CloudOptions options) : options_(std::move(options)) {}

  private:
    CloudOptions options_;
};

}  // namespace vcloud
