#include "NimboLaboratory/NimboBootstrapText.h"

#include "Platform/NumberFormat.h"

#include <algorithm>

namespace {

constexpr int statedDecimalsAtMost = 3;
// An estimate this close to an end reads as on it: no more decimals are shown to part them.
constexpr int partingDecimalsAtMost = 8;
// The estimate's own decimals in the persistence line above the interval.
constexpr int estimateDecimals = 4;

int decimalsOf(const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// "p ∈ [0.5, 0.99]", or "p ∈ [0.9624, 0.99] (excludes the estimate p = 0.9621)": an end that
// rounds onto the estimate would seem to hold it, so it gets the decimals that part them.
QString interval(const QString& symbol, const QList<double>& ends, double estimate)
{
    QString low = NimboBootstrapText::bound(ends[0]);
    QString high = NimboBootstrapText::bound(ends[1]);
    const bool below = estimate < ends[0];
    const bool above = estimate > ends[1];
    int shownDecimals = estimateDecimals;
    if (below || above) {
        QString& text = below ? low : high;
        const double end = below ? ends[0] : ends[1];
        int decimals = decimalsOf(text);
        if (NumberFormat::fixed(end, decimals) == NumberFormat::fixed(estimate, decimals)) {
            while (decimals < partingDecimalsAtMost &&
                   NumberFormat::fixed(end, decimals) == NumberFormat::fixed(estimate, decimals))
                ++decimals;
            text = NumberFormat::fixed(end, decimals);
        }
        shownDecimals = std::max(shownDecimals, decimals);
    }
    QString text = symbol + QStringLiteral(" \u2208 [") + low + QStringLiteral(", ") + high + u']';
    if (below || above)
        text += QStringLiteral(" (excludes the estimate ") + symbol + QStringLiteral(" = ") +
                NumberFormat::fixed(estimate, shownDecimals) + u')';
    return text;
}

// "1421 of 10000 refits at a bound"; nothing for a count the bootstrap does not state or that
// cannot be one. How the intervals treat those refits is the bootstrap's note's to say (they
// count at their bound, or an older bootstrap left them out), so the count says neither.
QString refitsAtBound(const ParameterBootstrapSummary& bootstrap)
{
    const auto& atBound = bootstrap.refitsAtBound;
    const auto& drawn = bootstrap.refits;
    if (!atBound || *atBound < 0 || (drawn && *drawn < *atBound))
        return QString();
    return QString::number(*atBound) +
           (drawn ? QStringLiteral(" of ") + QString::number(*drawn) : QString()) +
           QStringLiteral(" refits at a bound");
}

} // namespace

namespace NimboBootstrapText {

QString bound(double value)
{
    const QString stated = NumberFormat::shortest(value);
    const bool plainDecimal = !stated.contains(u'e') && !stated.contains(u'n');
    const int decimals = decimalsOf(stated);
    if (plainDecimal && decimals <= statedDecimalsAtMost)
        return NumberFormat::fixed(value, std::max(decimals, 1));
    return NumberFormat::fixed(value, statedDecimalsAtMost);
}

std::optional<QString> intervals(const ParameterBootstrapSummary& bootstrap, double persistence,
                                 double alpha, const NimboPersistenceFigures& fit,
                                 NameWriter name)
{
    if (bootstrap.persistence90.size() != 2 || bootstrap.alpha90.size() != 2)
        return std::nullopt;
    if (fit.withheldReason)
        return fit.withheldText(name);
    QString text = interval(QStringLiteral("p"), bootstrap.persistence90, persistence) +
                   QStringLiteral(", ") +
                   interval(QStringLiteral("\u03b1"), bootstrap.alpha90, alpha);
    const QString refits = refitsAtBound(bootstrap);
    if (!refits.isEmpty())
        text += QStringLiteral(" \u00b7 ") + refits;
    return text;
}

} // namespace NimboBootstrapText
