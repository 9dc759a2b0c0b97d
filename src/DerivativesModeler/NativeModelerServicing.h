#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// A plain-language prompt turned into a scenario by the modeler service.
struct ModelerScenarioInterpretation
{
    ModelerInputs inputs;
    ModelerPerspective perspective = ModelerPerspective::time;
    std::optional<QString> explanation;
};

// What the modeler asks of the research service. Each operation sends one request with the
// given identity headers and throws a ConsoleError on failure (NativeModelerClientError,
// TransportError, or Json::EncodeError for a scenario that cannot be written).
class NativeModelerServicing
{
public:
    virtual ~NativeModelerServicing() = default;

    // An observed spot, when present and above zero, is sent along as the underlying price.
    virtual QCoro::Task<ModelerScenarioInterpretation>
    interpretScenario(QString prompt, ModelerPerspective perspective,
                      std::optional<double> observedSpot, AuthHeaders headers) = 0;
    virtual QCoro::Task<ModelerComparisonReport>
    compareScenarios(ModelerInputs scenarioA, ModelerInputs scenarioB, AuthHeaders headers) = 0;
    virtual QCoro::Task<ModelerAuthoritativeOutput> generateSurface(QString prompt,
                                                                    ModelerPerspective perspective,
                                                                    ModelerInputs inputs,
                                                                    AuthHeaders headers) = 0;
};
