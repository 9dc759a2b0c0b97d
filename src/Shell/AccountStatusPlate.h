#pragma once

#include "Design/ConsoleColor.h"
#include "Design/ConsolePlainButton.h"

// The account button at the foot of the rail: a status dot (emerald when signed in), a one-line
// headline naming the sign-in state, and the service host the console reads from.
class AccountStatusPlate : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit AccountStatusPlate(QWidget* parent = nullptr);

    // Whether the session on record is an authenticated one.
    void setSignedIn(bool signedIn, const QString& accountName);
    bool isSignedIn() const { return m_signedIn; }
    QString headline() const;
    QString caption() const;
    ConsoleColor dotColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_signedIn = false;
    QString m_accountName;
};
