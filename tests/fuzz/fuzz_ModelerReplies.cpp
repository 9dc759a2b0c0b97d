// The modeler service's replies (scenario, render and comparison) and the scenario parameters
// the assistant hands over: any JSON object reads, with fallbacks, or is refused with the
// client's error.
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "FuzzSupport.h"
#include "Platform/ConsoleError.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(FuzzSupport::bytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject reply = document.object();
    const ModelerInputs& fallback = ModelerPresets::all().first().inputs;
    for (ModelerPerspective perspective :
         {ModelerPerspective::automatic, ModelerPerspective::time, ModelerPerspective::payoff}) {
        try {
            (void)NativeModelerReplyReaders::readInterpretation(reply, perspective);
        } catch (const ConsoleError&) {
        }
        (void)NativeModelerReplyReaders::parseVisualizationResult(reply, fallback, perspective);
    }
    try {
        (void)NativeModelerReplyReaders::readComparison(reply, fallback, fallback);
    } catch (const ConsoleError&) {
    }
    try {
        (void)NativeModelerReplyReaders::readAuthoritativeSurface(reply, fallback,
                                                                  ModelerPerspective::time);
    } catch (const ConsoleError&) {
    }
    (void)NativeModelerReplyReaders::parseInputs(reply);
    return 0;
}
