#include "Design/ConsoleFieldMessage.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"

#include <algorithm>

ConsoleFieldMessage::ConsoleFieldMessage(QWidget* parent)
    : ConsoleTextLabel(QString(), ConsoleFont::caption(), ConsoleTheme::crimson(), parent)
{
    // Not fixed in height: a layout would then hold it to the height of its size hint, one
    // line at the width of its longest message, and cut the second line of a narrow field.
    QSizePolicy keepsItsRoom(QSizePolicy::Preferred, QSizePolicy::Preferred);
    keepsItsRoom.setHeightForWidth(true);
    keepsItsRoom.setRetainSizeWhenHidden(true);
    setSizePolicy(keepsItsRoom);
    hide();
}

void ConsoleFieldMessage::keepRoomFor(const QString& message)
{
    for (const auto& room : m_room)
        if (room->text() == message)
            return;
    m_room.push_back(std::make_unique<ConsoleTextLabel>(message, font(), color()));
    updateGeometry();
}

void ConsoleFieldMessage::showMessage(const QString& message, const QObject* field)
{
    m_shownFor = field;
    setText(message);
    ConsolePlainText::setAccessibleName(*this, message);
    setVisible(!message.isEmpty());
}

void ConsoleFieldMessage::clearMessage(const QObject* field)
{
    if (m_shownFor != field)
        return;
    m_shownFor = nullptr;
    setText(QString());
    ConsolePlainText::setAccessibleName(*this, QString());
    hide();
}

QString ConsoleFieldMessage::message() const
{
    return isHidden() ? QString() : text();
}

int ConsoleFieldMessage::heightForWidth(int width) const
{
    int height = text().isEmpty() ? 0 : ConsoleTextLabel::heightForWidth(width);
    for (const auto& room : m_room)
        height = std::max(height, room->heightForWidth(width));
    return height;
}

QSize ConsoleFieldMessage::sizeHint() const
{
    // The line takes the width of the field's column and never widens it; on its own it
    // would take the width of its longest message.
    int width = text().isEmpty() ? 0 : ConsoleTextLabel::sizeHint().width();
    for (const auto& room : m_room)
        width = std::max(width, room->sizeHint().width());
    return {0, width > 0 ? heightForWidth(width) : 0};
}

QSize ConsoleFieldMessage::minimumSizeHint() const
{
    return {0, 0};
}
