#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the console reports to the user. The description is the sentence a
// banner shows, so subclasses only decide the wording; catch sites never format errors.
class ConsoleError : public std::exception
{
public:
    explicit ConsoleError(QString description)
        : m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }

    const QString& description() const noexcept { return m_description; }

    // The sentence of any error a laboratory caught: a console error's own description, or what
    // the library that threw said.
    static QString describe(const std::exception& error)
    {
        if (const auto* consoleError = dynamic_cast<const ConsoleError*>(&error))
            return consoleError->description();
        return QString::fromUtf8(error.what());
    }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
