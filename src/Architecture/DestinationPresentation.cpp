#include "Architecture/DestinationPresentation.h"

namespace DestinationPresentation {

namespace {

struct Presentation
{
    const char* title;
    const char* symbol;
    const char* subtitle;
    const char* group;
};

Presentation presentationOf(ConsoleDestination destination)
{
    switch (destination) {
    case ConsoleDestination::intelligence:
        return {"Intelligence", "bubble.left.and.text.bubble.right",
                "Native Conversational Quantitative Research", "Workbenches"};
    case ConsoleDestination::modeler:
        return {"Derivatives Modeler", "cube.transparent",
                "Standalone BSM Strategy, Surface & Greeks Workbench", "Workbenches"};
    case ConsoleDestination::comparativeValuation:
        return {"Comparative Valuation", "scale.3d", "Multi-Engine Option Valuation",
                "Quantitative Labs"};
    case ConsoleDestination::nimboForecast:
        return {"Nimbo Forecast Lab", "waveform.path.ecg.rectangle",
                "Physical Conditional Variance", "Quantitative Labs"};
    case ConsoleDestination::positionAttribution:
        return {"Position Attribution", "chart.bar.doc.horizontal",
                "Greeks Decomposition & Evolution", "Quantitative Labs"};
    case ConsoleDestination::savedResearch:
        return {"Saved Research", "books.vertical", "SHA-256 Reproducible Artifact Vault",
                "Vault & Identity"};
    case ConsoleDestination::account:
        return {"Account", "person.crop.circle", "Universal Identity", "Vault & Identity"};
    }
    return {"", "", "", ""};
}

} // namespace

QString title(ConsoleDestination destination)
{
    return QString::fromUtf8(presentationOf(destination).title);
}

QString systemSymbol(ConsoleDestination destination)
{
    return QString::fromUtf8(presentationOf(destination).symbol);
}

QString subtitle(ConsoleDestination destination)
{
    return QString::fromUtf8(presentationOf(destination).subtitle);
}

QString railGroup(ConsoleDestination destination)
{
    return QString::fromUtf8(presentationOf(destination).group);
}

QString railAccessibilityIdentifier(ConsoleDestination destination)
{
    return ConsoleDestinations::rawValue(destination) + QStringLiteral("Navigation");
}

} // namespace DestinationPresentation
