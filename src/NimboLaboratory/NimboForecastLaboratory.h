#pragma once

#include "Architecture/Laboratory.h"

#include <memory>

class NimboLabViewModel;

// The volatility forecast laboratory as the console registers it: its view model on the live
// client with fixture fallback, exporting through the console's save panels and clipboard,
// snapshots of the current analysis, and the refresh that fetches the analysis again.
class NimboForecastLaboratory final : public ViewModelLaboratory<NimboLabViewModel>
{
public:
    static constexpr DestinationPresentation presentation{
        .destination = ConsoleDestination::nimboForecast,
        .title = u"Nimbo Forecast Lab",
        .systemSymbol = u"waveform.path.ecg.rectangle",
        .subtitle = u"Physical Conditional Variance",
        .railGroup = u"Quantitative Labs",
    };
    // A second variable for a console without the first.
    static constexpr ServiceEndpointRule endpointRule{
        .variables = {ServiceEndpoints::consoleVariable, "YARVO_API_BASE_URL"},
        .trimsValue = true,
    };

    explicit NimboForecastLaboratory(const LaboratoryContext& context);
    ~NimboForecastLaboratory() override;

    void refresh() override;
};

// The laboratory's screen, from its views library, in the container
// "nimboForecastWorkspace". The core never calls it.
QWidget* makeLaboratoryScreen(NimboForecastLaboratory& laboratory);
