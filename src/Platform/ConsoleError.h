#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <new>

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
    // What lies behind the sentence, for "Show Details" (the body of a failed reply that cannot
    // stand in a banner); empty for most errors.
    const QString& details() const noexcept { return m_details; }

    // The sentence of any error a laboratory caught: a console error's own description, or what
    // the library that threw said.
    static QString describe(const std::exception& error)
    {
        if (const auto* consoleError = dynamic_cast<const ConsoleError*>(&error))
            return consoleError->description();
        if (dynamic_cast<const std::bad_alloc*>(&error))
            return QStringLiteral("The console ran out of memory; the operation was stopped.");
        return QString::fromUtf8(error.what());
    }
    static QString detailsOf(const std::exception& error)
    {
        const auto* consoleError = dynamic_cast<const ConsoleError*>(&error);
        return consoleError ? consoleError->details() : QString();
    }
    const char* what() const noexcept override { return m_what.constData(); }

protected:
    void setDetails(QString details) { m_details = std::move(details); }

private:
    QString m_description;
    QString m_details;
    QByteArray m_what;
};
