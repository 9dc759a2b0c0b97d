#pragma once

#include <QHash>
#include <QString>

class QWidget;

// The refusals on show in a screen's number fields, kept while the screen is away. A screen is
// built anew on every visit, and a user who typed a number that was refused, and went elsewhere
// before reading why, must still find the reason beside the field on coming back. A refusal comes
// back only while its field still holds the value it was refused against: a value that changed
// meanwhile (a restore, a hand-off) ends it, as it does on a screen that stayed.
class ConsoleFieldRefusals
{
public:
    // Takes the refusals on show in the screen's named number fields, in place of those kept
    // for the same screen before.
    void keepFrom(const QWidget& screen, const QString& screenName);
    // Shows the kept refusals again in the screen's fields of the same names.
    void showIn(QWidget& screen, const QString& screenName) const;

private:
    struct Refusal
    {
        double value;
        QString text;
    };
    QHash<QString, QHash<QString, Refusal>> m_byScreen;
};
