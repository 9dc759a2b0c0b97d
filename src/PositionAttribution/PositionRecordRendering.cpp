/*
 * Renders a research record as text without asking the service: a Markdown summary, a CSV table
 * and a shortened digest for display. Both documents are gathered as a list of lines, joined with
 * line feeds and closed by one more. Text taken from the record passes through
 * MarkdownText::codeSpan or CsvField::text on its way in, while amounts go through the two number
 * helpers, two signed decimals for Markdown and six for CSV.
 */
#include "PositionAttribution/PositionRecordRendering.h"

#include "Platform/CsvField.h"
#include "Platform/MarkdownText.h"
#include "Platform/NumberFormat.h"
#include "PositionAttribution/PositionResearchRecord.h"

namespace PositionRecordRendering {

namespace {

// The plus sign is forced so that gains and losses read alike in the table: 12.5 gives "+12.50",
// -3 gives "-3.00".
QString signedTwo(double value)
{
    return NumberFormat::printfFormat(u"%+.2f", value);
}

QString sixDecimals(double value)
{
    return NumberFormat::fixed(value, 6);
}

} // namespace

// The ellipsis is added whatever the length, so a digest of 12 characters or fewer also looks
// shortened, and an empty one gives the ellipsis alone.
QString digestPrefix(const QString& recordSha256)
{
    return recordSha256.left(12) + QChar(0x2026);
}

QString offlineMarkdown(const PositionResearchRecordExport& record)
{
    const PositionEvolutionReport& report = record.report;
    QStringList lines{
        QStringLiteral("# Yarvo Position Attribution Research Record"),
        QString(),
        QStringLiteral("- **Position:** ") + MarkdownText::codeSpan(report.position.strategyLabel) +
            QStringLiteral(" (") + MarkdownText::codeSpan(report.position.underlyingSymbol) + u')',
        QStringLiteral("- **Pricing Engine:** ") +
            MarkdownText::codeSpan(Json::enumText(report.pricingEngine)),
        QStringLiteral("- **Record SHA-256:** ") + MarkdownText::codeSpan(record.recordSha256),
        QString()};
    // The breakdown is optional; without it the summary ends after the digest. The empty line that
    // closes the list above must stay, since it separates the bullets from the table.
    if (const auto& b = report.cumulativeBreakdown) {
        lines << QStringLiteral("| Factor | Contribution (USD) |") << QStringLiteral("|---|---:|")
              << QStringLiteral("| Delta | ") + signedTwo(b->deltaDollars) + QStringLiteral(" |")
              << QStringLiteral("| Gamma | ") + signedTwo(b->gammaDollars) + QStringLiteral(" |")
              << QStringLiteral("| Vega | ") + signedTwo(b->vegaDollars) + QStringLiteral(" |")
              << QStringLiteral("| Theta | ") + signedTwo(b->thetaDollars) + QStringLiteral(" |")
              << QStringLiteral("| Rho | ") + signedTwo(b->rhoDollars) + QStringLiteral(" |")
              << QStringLiteral("| Residual | ") + signedTwo(b->residualDollars) +
                     QStringLiteral(" |")
              << QStringLiteral("| **Total Modeled P/L** | **") +
                     signedTwo(b->totalModeledPnlDollars) + QStringLiteral("** |");
    }
    return lines.join(u'\n') + u'\n';
}

QString offlineCSV(const PositionResearchRecordExport& record)
{
    // Eleven columns shared by two kinds of row. A new column must be added here, to the run of
    // commas in the checkpoint rows and to the value list in the step rows.
    QStringList lines{QStringLiteral(
        "record_type,id,timestamp,modeled_value_usd,delta_usd,gamma_usd,vega_usd,theta_usd,"
        "rho_usd,residual_usd,total_modeled_pnl_usd")};
    // A checkpoint has a value but no attribution: four fields and seven commas make the eleven
    // columns. A missing modeled value stays an empty field, so it can't be mistaken for a value
    // of zero.
    for (const ValuationHistoryPoint& point : record.report.valuationHistory)
        lines << QStringLiteral("checkpoint,") + CsvField::text(point.checkpointId) + u',' +
                     CsvField::text(AttributionDateCodec::format(point.timestamp)) + u',' +
                     (point.modeledValueDollars ? sixDecimals(*point.modeledValueDollars)
                                                : QString()) +
                     QStringLiteral(",,,,,,,");
    for (const EvolutionStep& step : record.report.steps) {
        const AttributionBreakdown& b = step.breakdown;
        // The ids are joined before they are escaped, so a comma or quote in either stays inside
        // the one id field, as in "t0->t1". Time and value are those of the step's end; with the
        // eight numbers below, the three texts fill the eleven columns.
        QStringList fields{
            QStringLiteral("step"),
            CsvField::text(step.startCheckpointId + QStringLiteral("->") + step.endCheckpointId),
            CsvField::text(AttributionDateCodec::format(step.endTimestamp))};
        for (double value :
             {step.endValueDollars, b.deltaDollars, b.gammaDollars, b.vegaDollars, b.thetaDollars,
              b.rhoDollars, b.residualDollars, b.totalModeledPnlDollars})
            fields << sixDecimals(value);
        lines << fields.join(u',');
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace PositionRecordRendering
