/*
 * Decides whether the scenario a service says it rendered is the one it was sent, and words the
 * differences if not. Figures are compared through NumberFormat::sameFigure, so digits lost in a
 * round trip do not count as a change, while strategy and days must match exactly. describe() asks
 * echoes() first and then collects one part per differing field in a Differences object. Structure
 * alone, meaning strategy and strikes, is a separate test that echoes() builds on.
 */
#include "DerivativesModeler/ModelerRenderedScenario.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

#include <QStringList>
#include <algorithm>

namespace {

// Compares pair by pair in list order. Passing both end iterators makes lists of different lengths
// unequal instead of reading past the shorter one.
bool sameFigures(const QList<double>& one, const QList<double>& other)
{
    return std::equal(one.begin(), one.end(), other.begin(), other.end(), NumberFormat::sameFigure);
}

// A figure as the scenario's fields show it, in the user's notation ("38,5" under de_DE).
QString figure(double value)
{
    return LocaleNumberEntry::textOfHeldValue(value, 0);
}

QString money(double value)
{
    return u'$' + figure(value);
}

QString strikesText(const QList<double>& strikes)
{
    QStringList texts;
    for (const double strike : strikes)
        texts.append(money(strike));
    return texts.join(QStringLiteral(" / "));
}

// Collects the wording of the fields that differ, in the order they are added, and joins them with
// semicolons.
class Differences
{
public:
    void add(bool differs, const QString& what, const QString& rendered, const QString& sent)
    {
        if (differs)
            m_parts.append(what + OutsideText::quoted(rendered) + QStringLiteral(", not the ") +
                           OutsideText::quoted(sent) + QStringLiteral(" asked"));
    }
    // Shows both values with the same unit, as in "volatility 38.5%, not the 40% asked".
    void addFigure(const QString& what, double rendered, double sent, const QString& unit)
    {
        add(!NumberFormat::sameFigure(rendered, sent), what, figure(rendered) + unit,
            figure(sent) + unit);
    }
    bool isEmpty() const { return m_parts.isEmpty(); }
    QString text() const { return m_parts.join(QStringLiteral("; ")); }

private:
    QStringList m_parts;
};

} // namespace

namespace ModelerRenderedScenario {

bool echoes(const ModelerInputs& echo, const ModelerInputs& sent)
{
    return sameStructure(echo, sent) && echo.dteDays == sent.dteDays &&
           sameFigures({echo.underlying, echo.ivPct, echo.ratePct, echo.dividendPct},
                       {sent.underlying, sent.ivPct, sent.ratePct, sent.dividendPct});
}

bool sameStructure(const ModelerInputs& one, const ModelerInputs& other)
{
    return one.kind == other.kind && sameFigures(one.strikes, other.strikes);
}

std::optional<QString> describe(const ModelerInputs& rendered, const ModelerInputs& sent)
{
    // Every field that echoes() compares needs its own add below. A field compared there but
    // missing here would leave a sentence that names no difference.
    if (echoes(rendered, sent))
        return std::nullopt;
    Differences differences;
    differences.add(rendered.kind != sent.kind, QStringLiteral("strategy "),
                    ModelerStrategies::title(rendered.kind), ModelerStrategies::title(sent.kind));
    // The singular is used only when both sides have one strike; one strike against two still
    // reads "strikes".
    const bool oneStrike = rendered.strikes.size() == 1 && sent.strikes.size() == 1;
    differences.add(!sameFigures(rendered.strikes, sent.strikes),
                    oneStrike ? QStringLiteral("strike ") : QStringLiteral("strikes "),
                    strikesText(rendered.strikes), strikesText(sent.strikes));
    // Spot goes through add rather than addFigure because its unit, the dollar sign, stands before
    // the number.
    differences.add(!NumberFormat::sameFigure(rendered.underlying, sent.underlying),
                    QStringLiteral("spot "), money(rendered.underlying), money(sent.underlying));
    differences.add(rendered.dteDays != sent.dteDays, QStringLiteral("days to expiration "),
                    QString::number(rendered.dteDays), QString::number(sent.dteDays));
    differences.addFigure(QStringLiteral("volatility "), rendered.ivPct, sent.ivPct,
                          QStringLiteral("%"));
    differences.addFigure(QStringLiteral("rate "), rendered.ratePct, sent.ratePct,
                          QStringLiteral("%"));
    differences.addFigure(QStringLiteral("dividend yield "), rendered.dividendPct, sent.dividendPct,
                          QStringLiteral("%"));
    return QStringLiteral("The service rendered ") + differences.text() + u'.';
}

// Only the strategy and strikes are taken from the argument. Its spot, days, volatility and rate
// are left out, since B keeps its own.
QString comparisonFollows(const ModelerInputs& structure)
{
    return QStringLiteral("Scenario B follows it: the same ") +
           ModelerStrategies::title(structure.kind) + u' ' + strikesText(structure.strikes) +
           QStringLiteral(", at B's own spot, days, volatility and rate.");
}

} // namespace ModelerRenderedScenario
