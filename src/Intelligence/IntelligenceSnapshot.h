#pragma once

#include "Intelligence/IntelligenceResponse.h"
#include "Platform/JsonRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The response of a saved assistant snapshot: one turn's question, its displayed answer, its
// epistemic lists and citations. Keys are the field names; the two optional texts are left out
// when absent.
struct IntelligenceSnapshot
{
    QString question;
    // The narrative the screen showed, not the reply's raw answer.
    QString answer;
    QStringList observedFacts;
    QStringList modeledFacts;
    QStringList limitations;
    std::optional<QString> classification;
    std::optional<QString> dataBoundary;
    QList<IntelligenceCitation> citations;

    static IntelligenceSnapshot of(const IntelligenceTurn& turn);
    // The turn a restore adds: a new id, the time now, the snapshot's texts and none of the
    // live answer's exhibits, follow-ups or session.
    IntelligenceTurn restoredTurn() const;

    friend bool operator==(const IntelligenceSnapshot&, const IntelligenceSnapshot&) = default;
    static constexpr auto jsonFields()
    {
        using S = IntelligenceSnapshot;
        return std::tuple{Json::field("question", &S::question),
                          Json::field("answer", &S::answer),
                          Json::field("observedFacts", &S::observedFacts),
                          Json::field("modeledFacts", &S::modeledFacts),
                          Json::field("limitations", &S::limitations),
                          Json::field("classification", &S::classification),
                          Json::field("dataBoundary", &S::dataBoundary),
                          Json::field("citations", &S::citations)};
    }
};
