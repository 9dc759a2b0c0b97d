#pragma once

#include "Intelligence/IntelligenceResponse.h"

#include <QWidget>

class QPushButton;

// A question that got no answer, in the transcript where it was asked: the question bubble with
// every character as typed, then a crimson-edged row that says why it failed and offers to put
// it back into the composer. A draft a template took the place of shows the same way in a calm
// violet, saying where it came from.
class IntelligenceFailedQuestionCard : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceFailedQuestionCard(const IntelligenceFailedQuestion& question,
                                            QWidget* parent = nullptr);

    const QUuid& questionId() const { return m_id; }

signals:
    void putBackRequested(const QUuid& id);

private:
    QUuid m_id;
};
