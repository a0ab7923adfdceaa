#pragma once

#include "base/object.h"
#include "server/checker_options.h"

// The model checker built for the current model and options. It keeps its own
// copy of the options, so a later change of the server's options never
// reaches a checker already built; the server drops it instead.
class ModelChecker : public base::Object {
  public:
    explicit ModelChecker(const CheckerOptions& options) : options_(options) {}

    const CheckerOptions& getOptions() const { return options_; }

  private:
    CheckerOptions options_;
};
