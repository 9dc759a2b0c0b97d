#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QString>
#include <functional>
#include <optional>

// What the assistant's screen is given: opening the derivatives modeler on a structure (inputs,
// perspective, prompt, and whether the underlying stands in for a spot the answer did not give;
// the composition root carries it out), and the console notice. Either may take the screen off
// the window, so callers make it their last step.
using IntelligenceOpenModeler = std::function<void(
    const std::optional<ModelerInputs>&, const std::optional<ModelerPerspective>&,
    const std::optional<QString>&, bool spotAwaitsEntry)>;
using IntelligenceNotice = std::function<void(const QString&)>;
