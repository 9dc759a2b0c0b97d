#pragma once

#include "Design/ConsoleTextLabel.h"

#include <QPointer>

#include <memory>
#include <vector>

// The line beside a field that says why what the user typed was refused, in full, wrapped over
// as many lines as its width needs (a keyboard user never sees a tool tip). It keeps the room
// its longest message needs while it is empty or hidden, so that a refusal that comes or goes
// moves nothing: not the field, nor the row below, nor the control the pointer rests on.
//
// Several fields may share one line (the two fields of a row): a field clears only the message
// it showed itself.
class ConsoleFieldMessage : public ConsoleTextLabel
{
    Q_OBJECT

public:
    explicit ConsoleFieldMessage(QWidget* parent = nullptr);

    // The line keeps the room that `message` needs, as well as that of every message given
    // before.
    void keepRoomFor(const QString& message);

    // Shows `message` on behalf of `field`.
    void showMessage(const QString& message, const QObject* field);
    // Clears the message when `field` showed it.
    void clearMessage(const QObject* field);

    // The message on show; empty while there is none.
    QString message() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // Labels never shown, one per message the line keeps room for, which measure that room.
    std::vector<std::unique_ptr<ConsoleTextLabel>> m_room;
    QPointer<const QObject> m_shownFor;
};
