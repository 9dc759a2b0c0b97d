#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "Platform/ConsoleError.h"

#include <QStringList>

// The prepared service answers shipped with the console: the catalog and four analyses, read
// again on every call (nothing is cached), and the built-in placeholder analysis that keeps
// the laboratory populated when even the opening fixture cannot be read.
//
// Where a fixture is looked for, in order: the application's folder (beside the executable),
// then its "Resources" subfolder, then the resources compiled into the console (":/nimbo"),
// then their "Resources" subfolder. The first file found is read; a file that is found but
// cannot be read fails at once, without looking further.

// A fixture that no location holds: domain "NimboLabFixtures", code 404.
class NimboLabFixtureError : public ConsoleError
{
public:
    NimboLabFixtureError(QString domain, int code, QString description)
        : ConsoleError(std::move(description)), m_domain(std::move(domain)), m_code(code)
    {
    }
    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }

private:
    QString m_domain;
    int m_code;
};

// The two places that hold resources: the application's own folder and the compiled-in
// resources. Tests point them at folders of their own.
struct NimboFixtureBundles
{
    QStringList roots;

    // The application's folder (when an application exists), then ":/nimbo".
    static NimboFixtureBundles standard();
};

// An analysis answered from a bundled fixture because the service could not answer: which file,
// and the failure as the laboratory words any failed request, so the laboratory can say so
// instead of passing the fixture off as the service's answer.
struct NimboFixtureFallback
{
    QString resourceName;
    // "Server returned HTTP 500: Internal Server Error", "Could not connect to the server."
    QString failure;
    // The request got no answer (a time-out, no connection): the laboratory names its command.
    bool gotNoAnswer = false;
    // What "Show Details" shows of the reply (an HTML error page); empty when there is none.
    QString details;

    // "nimbo_spy_94.json"
    QString fileName() const;
    // The failure, then "Showing the bundled fixture nimbo_spy_94.json in place of the research
    // service's answer."
    QString notice() const;
    bool operator==(const NimboFixtureFallback&) const = default;
};

namespace NimboLabFixtures {

inline const QString catalogResource = QStringLiteral("nimbo_catalog");
inline const QString panel242Resource = QStringLiteral("nimbo_panel_242");
inline const QString goog148Resource = QStringLiteral("nimbo_goog_148");
inline const QString spy94Resource = QStringLiteral("nimbo_spy_94");
inline const QString syntheticRegimeResource = QStringLiteral("nimbo_synthetic_regime");

// The complete bytes of "<name>.json"; throws NimboLabFixtureError (404) when no location has
// it, or a ConsoleError with the file's read failure.
QByteArray loadResourceData(const QString& name,
                            const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());

NimboLabCatalogResponse
catalog(const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());
NimboLabAnalysisResponse
benchmark242(const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());
NimboLabAnalysisResponse
syntheticRegimeDemo(const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());

// Which fixture answers a request: synthetic mode always the synthetic fixture, otherwise the
// dataset's file. Only the mode and dataset are looked at.
QString resourceNameFor(const NimboLabAnalyzeRequest& request);
NimboLabAnalysisResponse
fixtureResponse(const NimboLabAnalyzeRequest& request,
                const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());

// The placeholder analysis; never fails.
NimboLabAnalysisResponse fallbackEmpty();

// The laboratory's opening analysis: the panel fixture, or the placeholder when it cannot be
// read (the failure is dropped on purpose: the placeholder says why it is empty).
NimboLabAnalysisResponse
openingAnalysis(const NimboFixtureBundles& bundles = NimboFixtureBundles::standard());

} // namespace NimboLabFixtures
