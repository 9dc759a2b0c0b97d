/*
 * Gives Qt Test a one-line text for an assistant answer, so that a failed comparison shows both
 * sides field by field, and turns the JSON text of a test row into an object. Absent optional
 * values are spelled out and lists are joined inside brackets.
 */
#pragma once

#include "Intelligence/IntelligenceResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

// Readable failure output for answers compared with QCOMPARE.
inline char* toString(const IntelligenceResponse& r)
{
    // Quotes mark a value that is present, so an empty string prints as "" and a missing one as
    // absent.
    const auto optional = [](const std::optional<QString>& text) {
        return text ? QStringLiteral("\"") + *text + QStringLiteral("\"")
                    : QStringLiteral("absent");
    };
    QStringList citations;
    for (const IntelligenceCitation& c : r.citations)
        citations.append(QStringList{c.kind, c.title, c.source, c.date, c.url}.join(u'|'));
    QString handoff = QStringLiteral("absent");
    if (const auto& h = r.modelerHandoff) {
        QStringList strikes;
        for (double strike : h->strikes)
            strikes.append(QString::number(strike));
        // Each arg call fills the lowest markers still open, so the calls must keep the markers'
        // order: available takes %1, the next call %2 to %4, dteDays %5.
        handoff = QStringLiteral("{available %1, symbol %2, strategy %3, strikes [%4], days %5, "
                                 "expires %6 %7, iv %8, needsSpot %9, prompt %10}")
                      .arg(h->available)
                      .arg(optional(h->symbol), optional(h->strategy), strikes.join(u','))
                      .arg(h->dteDays)
                      .arg(optional(h->expirationDate), optional(h->expirationKind))
                      .arg(h->impliedVolatilityPct ? QString::number(*h->impliedVolatilityPct)
                                                   : QStringLiteral("absent"))
                      .arg(h->needsSpot)
                      .arg(optional(h->illustrativePrompt));
    }
    QString diff = QStringLiteral("absent");
    if (const auto& d = r.scenarioDiff)
        diff = QStringList{d->previousSummary,
                           d->currentSummary,
                           QString::number(d->deltaOptionPremiumPerShare),
                           QString::number(d->deltaOptionPremiumPerContract),
                           d->previousBreakeven,
                           d->currentBreakeven}
                   .join(u'|');
    // Each of the three pieces has its arguments filled before they are joined, so the numbering
    // can start again at %1 in each.
    const QString text =
        QStringLiteral("answer \"%1\", narrative \"%2\", deterministic %3, symbol %4, citations "
                       "[%5], observed [%6], modeled [%7], limitations [%8], visualization %9, ")
            .arg(r.answer, r.narrative, optional(r.deterministicAnswer), optional(r.symbol),
                 citations.join(u';'), r.observedFacts.join(u';'), r.modeledFacts.join(u';'),
                 r.limitations.join(u';'),
                 r.visualization ? r.visualization->title : QStringLiteral("absent")) +
        QStringLiteral("diff %1, follow-ups [%2], session %3, provenance %4, mode %5, boundary %6, "
                       "classification %7, inference %8, handoff %9, unknown structure %10")
            .arg(diff, r.suggestedFollowups.join(u';'), optional(r.session),
                 optional(r.provenanceNote), optional(r.responseMode), optional(r.dataBoundary),
                 optional(r.classification))
            .arg(r.inferenceUsed)
            .arg(handoff)
            .arg(r.unknownStructure ? r.unknownStructure->strategy : QStringLiteral("absent")) +
        QStringLiteral(", assumed spot %1, unreadable [%2]")
            .arg(r.assumedSpot ? QString::number(*r.assumedSpot) : QStringLiteral("absent"),
                 r.unreadableParts.join(u';'));
    // Qt Test frees this text with delete[], which matches the allocation in qstrdup; a pointer
    // into the local text would dangle on return.
    return qstrdup(text.toUtf8().constData());
}

// A reply object written as JSON text, so a table row shows the fragment as the service sends it.
inline QJsonObject replyObject(const char* json)
{
    // Malformed text, or a root that is not an object, gives an empty object and no error, so a
    // slip in a row shows only in the comparison after it.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
