#include "Design/ConsoleFieldRefusals.h"

#include "Design/ConsoleNumberField.h"

void ConsoleFieldRefusals::keepFrom(const QWidget& screen, const QString& screenName)
{
    QHash<QString, Refusal> kept;
    for (const ConsoleNumberField* field : screen.findChildren<ConsoleNumberField*>()) {
        const QString refusal = field->refusal();
        if (!refusal.isEmpty() && !field->objectName().isEmpty())
            kept.insert(field->objectName(), {field->value(), refusal});
    }
    if (kept.isEmpty())
        m_byScreen.remove(screenName);
    else
        m_byScreen.insert(screenName, kept);
}

void ConsoleFieldRefusals::showIn(QWidget& screen, const QString& screenName) const
{
    const auto kept = m_byScreen.constFind(screenName);
    if (kept == m_byScreen.cend())
        return;
    for (ConsoleNumberField* field : screen.findChildren<ConsoleNumberField*>()) {
        const auto refusal = kept->constFind(field->objectName());
        if (refusal != kept->cend() && refusal->value == field->value())
            field->showRefusalAgain(refusal->text);
    }
}
