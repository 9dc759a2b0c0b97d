#pragma once

#include "Platform/ConsoleError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The one JSON codec of the console. Reading is strict and names the key path that failed
// ("identities[0].provider"), so a bad reply or file explains itself in a banner. Writing has
// one form for snapshots, exports and digests: sorted keys, indented, and no non-finite numbers
// (QJsonDocument would silently write NaN as null).

namespace Json {

class DecodeError : public ConsoleError
{
public:
    using ConsoleError::ConsoleError;
};

class EncodeError : public ConsoleError
{
public:
    using ConsoleError::ConsoleError;
};

// A JSON value together with where it sits in the document. Required accessors throw
// DecodeError when the key is missing, null or of another type; optional accessors give
// std::nullopt for a missing key or null, and still throw for a value of another type.
class Reader
{
public:
    Reader() = default;
    Reader(QJsonValue value, QString path);

    // Whose document it is. A service's reply or a file from elsewhere is read only when it
    // holds no more items than JsonBounds allows; a file the console wrote for itself (the
    // research library, which may grow without end) is read whole.
    enum class Source
    {
        outside,
        ownFile,
    };

    // Parses a whole document (object or array at the top). Throws DecodeError for text that is
    // not JSON, and TooManyItems for a document from outside that holds more than the console
    // reads.
    static Reader parse(const QByteArray& bytes, Source source = Source::outside);

    const QJsonValue& value() const { return m_value; }
    QString path() const { return m_path.isEmpty() ? QStringLiteral("the top level") : m_path; }

    bool isNull() const { return m_value.isNull() || m_value.isUndefined(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }
    bool contains(const QString& key) const;

    // This value as a given type.
    QString toString() const;
    double toDouble() const;
    bool toBool() const;
    QJsonObject toObject() const;
    QList<Reader> toArray() const;
    QStringList toStringList() const;
    // The members of this object in key order, each with its own path.
    QList<std::pair<QString, Reader>> members() const;

    // Members of this object.
    Reader at(const QString& key) const;
    std::optional<Reader> optionalAt(const QString& key) const;

    QString string(const QString& key) const { return at(key).toString(); }
    double number(const QString& key) const { return at(key).toDouble(); }
    bool boolean(const QString& key) const { return at(key).toBool(); }
    QList<Reader> array(const QString& key) const { return at(key).toArray(); }
    QStringList stringList(const QString& key) const { return at(key).toStringList(); }

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;

    // A number that must be finite. Parsed text never holds NaN or infinity (Qt refuses a document
    // with 1e400), but a value built in code can.
    std::optional<double> optionalFiniteNumber(const QString& key) const;

    [[noreturn]] void fail(const QString& problem) const;

private:
    QString childPath(const QString& key) const;
    [[noreturn]] void typeMismatch(const char* expected) const;

    QJsonValue m_value;
    QString m_path;
};

// Builds an object: absent optionals are left out rather than written as null, and a
// non-finite number throws EncodeError naming its key.
class ObjectBuilder
{
public:
    ObjectBuilder& set(const QString& key, const QString& value);
    ObjectBuilder& set(const QString& key, const char* value)
    {
        return set(key, QString::fromUtf8(value));
    }
    ObjectBuilder& set(const QString& key, double value);
    ObjectBuilder& set(const QString& key, int value);
    ObjectBuilder& set(const QString& key, qint64 value);
    ObjectBuilder& set(const QString& key, bool value);
    ObjectBuilder& set(const QString& key, const QJsonValue& value);
    ObjectBuilder& set(const QString& key, const QJsonObject& value)
    {
        return set(key, QJsonValue(value));
    }
    ObjectBuilder& set(const QString& key, const QJsonArray& value)
    {
        return set(key, QJsonValue(value));
    }

    template <typename T>
    ObjectBuilder& setOptional(const QString& key, const std::optional<T>& value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    QJsonObject object() const { return m_object; }
    operator QJsonObject() const { return m_object; }

private:
    QJsonObject m_object;
};

// Throws EncodeError naming the path of the first number that is not finite.
void requireFiniteNumbers(const QJsonValue& value);

// Indented, key-sorted text of a document; throws EncodeError if any number is not finite.
QByteArray writePretty(const QJsonValue& document);
// The same without indentation, for request bodies.
QByteArray writeCompact(const QJsonValue& document);

// Lenient reading, for replies whose reader must never fail: a missing key or a value of
// another JSON type reads as absent, and the caller supplies its own default.
namespace Lenient {

std::optional<QJsonObject> object(const QJsonObject& parent, const QString& key);
std::optional<QJsonArray> array(const QJsonObject& parent, const QString& key);
std::optional<QString> text(const QJsonObject& parent, const QString& key);
std::optional<bool> boolean(const QJsonObject& parent, const QString& key);
// Only finite numbers; text that looks like a number is not one.
std::optional<double> finiteNumber(const QJsonValue& value);
std::optional<double> finiteNumber(const QJsonObject& parent, const QString& key);
// An array whose every element is a finite number (an empty array included).
std::optional<QList<double>> finiteNumbers(const QJsonValue& value);
// An array whose every element is text.
std::optional<QStringList> texts(const QJsonValue& value);
// The document's top-level object; empty for anything else (an array, null, not JSON, a
// document that holds more than JsonBounds allows).
QJsonObject documentObject(const QByteArray& document);

} // namespace Lenient

} // namespace Json
