#pragma once

#include "Platform/JsonCodec.h"

#include <QDateTime>
#include <QMap>
#include <concepts>
#include <tuple>
#include <type_traits>

// Records declared once: a wire record lists its fields in one table, and that table drives
// strict reading, writing and nothing else (equality is the record's defaulted operator==).
//
//     struct APIErrorEnvelopeDTO
//     {
//         QString error;
//         std::optional<QString> errorCode;
//         friend bool operator==(const APIErrorEnvelopeDTO&, const APIErrorEnvelopeDTO&) = default;
//         static constexpr auto jsonFields()
//         {
//             return std::tuple{Json::field("error", &APIErrorEnvelopeDTO::error),
//                               Json::field("error_code", &APIErrorEnvelopeDTO::errorCode)};
//         }
//     };
//
//     auto envelope = Json::decode<APIErrorEnvelopeDTO>(bytes);   // throws Json::DecodeError
//     QByteArray text = Json::encodePretty(envelope);              // throws Json::EncodeError
//
// Rules, the same for every laboratory: a required field must be present and not null; an
// optional (std::optional) field reads absent when missing or null and is left out when
// written (a Json::nullableField writes null instead); undeclared keys are ignored; a value of
// another JSON type fails and names its key path; integers must be integral numbers in range;
// non-finite numbers are never written. Text enumerations specialise Json::EnumText; a type with
// its own shape (a polymorphic leg) provides `static T readJson(const Json::Reader&)` and
// `QJsonValue writeJson() const`.
//
// A field whose value has a rule of its own (a number inside a range, a UUID written in
// capitals, an enumeration whose raw values live beside it) names a form: a type with
// `static V read(const Json::Reader&)` and, where the plain writing does not do,
// `static QJsonValue write(const V&)`, V being the member's type (its value type for an optional,
// whose absence and null the form never sees):
//
//     struct PositivePrice { static double read(const Json::Reader&); };
//     Json::field<PositivePrice>("bid", &Quote::bid)
//
// Timestamps differ by laboratory only in how they are written, so the date rule is a type
// parameter of decode and encode that travels down into every nested record.

namespace Json {

// Reads whole-second or fractional internet date-times with a zone; writes whole seconds "Z".
struct WholeSecondDates
{
    static QDateTime read(const Reader& reader);
    static QString write(const QDateTime& instant);
};

// Reads the same; writes milliseconds, "2026-03-02T15:04:05.120Z".
struct MillisecondDates
{
    static QDateTime read(const Reader& reader) { return WholeSecondDates::read(reader); }
    static QString write(const QDateTime& instant);
};

template <typename T> inline constexpr bool isOptionalMember = false;
template <typename T> inline constexpr bool isOptionalMember<std::optional<T>> = true;

// The form of a field without a rule of its own: its type's plain reading and writing.
struct PlainForm
{
};

template <typename Record, typename Member, typename Form = PlainForm> struct Field
{
    const char* key;
    Member Record::*member;
    // An absent optional is written as null instead of being left out.
    bool writesNullWhenAbsent = false;
};

template <typename Form = PlainForm, typename Record, typename Member>
constexpr Field<Record, Member, Form> field(const char* key, Member Record::*member)
{
    return {key, member, false};
}

// An optional field whose key a peer expects to see even when the value is absent: written as
// null then, read like any optional field.
template <typename Form = PlainForm, typename Record, typename Member>
constexpr Field<Record, Member, Form> nullableField(const char* key, Member Record::*member)
{
    static_assert(isOptionalMember<Member>, "only an optional field can be written as null");
    return {key, member, true};
}

// Reads text that `recognise` turns into a value (an optional); any other text fails with
// "\"<text>\" <refusal>", for example "\"butterfly\" is not a strategy of the modeler".
template <typename Recognise>
auto readRecognisedText(const Reader& reader, Recognise recognise, const char* refusal)
{
    const QString text = reader.toString();
    if (auto value = recognise(text))
        return *value;
    reader.fail(QStringLiteral("\"%1\" %2").arg(text, QLatin1StringView(refusal)));
}

// The wire texts of an enumeration:
//     template <> struct Json::EnumText<NimboLabMode>
//     {
//         static constexpr std::pair<NimboLabMode, const char*> values[] = {...};
//     };
template <typename E> struct EnumText;

template <typename T>
concept FieldRecord = requires
{
    T::jsonFields();
};

template <typename T>
concept CustomShape = requires(const T& value, const Reader& reader)
{
    {
        T::readJson(reader)
        } -> std::same_as<T>;
    {
        value.writeJson()
        } -> std::convertible_to<QJsonValue>;
};

template <typename E>
concept TextEnum = std::is_enum_v<E> && requires
{
    EnumText<E>::values;
};

// The wire text of an enumeration value, and the value of a wire text.
template <TextEnum E> QString enumText(E value)
{
    for (const auto& [candidate, text] : EnumText<E>::values)
        if (candidate == value)
            return QString::fromLatin1(text);
    return {};
}

template <TextEnum E> std::optional<E> enumValue(QStringView text)
{
    for (const auto& [candidate, name] : EnumText<E>::values)
        if (text == QLatin1StringView(name))
            return candidate;
    return std::nullopt;
}

namespace detail {

template <typename T> struct IsOptional : std::false_type
{
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type
{
    using Inner = T;
};

qint64 readInteger(const Reader& reader, qint64 minimum, qint64 maximum);

template <typename T, typename Dates> struct Codec;

template <typename Dates> struct Codec<QString, Dates>
{
    static QString read(const Reader& reader) { return reader.toString(); }
    static QJsonValue write(const QString& value) { return value; }
};

template <typename Dates> struct Codec<double, Dates>
{
    static double read(const Reader& reader) { return reader.toDouble(); }
    static QJsonValue write(double value) { return value; }
};

template <typename Dates> struct Codec<bool, Dates>
{
    static bool read(const Reader& reader) { return reader.toBool(); }
    static QJsonValue write(bool value) { return value; }
};

template <typename Integer, typename Dates>
requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) struct Codec<Integer, Dates>
{
    static Integer read(const Reader& reader)
    {
        return Integer(readInteger(reader, std::numeric_limits<Integer>::min(),
                                   std::numeric_limits<Integer>::max()));
    }
    static QJsonValue write(Integer value) { return qint64(value); }
};

template <typename Dates> struct Codec<QDateTime, Dates>
{
    static QDateTime read(const Reader& reader) { return Dates::read(reader); }
    static QJsonValue write(const QDateTime& value) { return Dates::write(value); }
};

template <typename Dates> struct Codec<QJsonValue, Dates>
{
    static QJsonValue read(const Reader& reader) { return reader.value(); }
    static QJsonValue write(const QJsonValue& value) { return value; }
};

template <typename Dates> struct Codec<QJsonObject, Dates>
{
    static QJsonObject read(const Reader& reader) { return reader.toObject(); }
    static QJsonValue write(const QJsonObject& value) { return value; }
};

template <TextEnum E, typename Dates> struct Codec<E, Dates>
{
    static E read(const Reader& reader)
    {
        const QString text = reader.toString();
        if (const auto value = enumValue<E>(text))
            return *value;
        reader.fail(QStringLiteral("Unknown value \"%1\"").arg(text));
    }
    static QJsonValue write(E value) { return enumText(value); }
};

// An optional inside a list: null reads as absent and is written as null.
template <typename T, typename Dates> struct Codec<std::optional<T>, Dates>
{
    static std::optional<T> read(const Reader& reader)
    {
        if (reader.isNull())
            return std::nullopt;
        return Codec<T, Dates>::read(reader);
    }
    static QJsonValue write(const std::optional<T>& value)
    {
        return value ? Codec<T, Dates>::write(*value) : QJsonValue(QJsonValue::Null);
    }
};

template <typename T, typename Dates> struct Codec<QList<T>, Dates>
{
    static QList<T> read(const Reader& reader)
    {
        QList<T> values;
        const QList<Reader> elements = reader.toArray();
        values.reserve(elements.size());
        for (const Reader& element : elements)
            values.append(Codec<T, Dates>::read(element));
        return values;
    }
    static QJsonValue write(const QList<T>& values)
    {
        QJsonArray array;
        for (const T& value : values)
            array.append(Codec<T, Dates>::write(value));
        return array;
    }
};

template <typename T, typename Dates> struct Codec<QMap<QString, T>, Dates>
{
    static QMap<QString, T> read(const Reader& reader)
    {
        QMap<QString, T> values;
        for (const auto& [key, member] : reader.members())
            values.insert(key, Codec<T, Dates>::read(member));
        return values;
    }
    static QJsonValue write(const QMap<QString, T>& values)
    {
        QJsonObject object;
        for (auto it = values.begin(); it != values.end(); ++it)
            object.insert(it.key(), Codec<T, Dates>::write(it.value()));
        return object;
    }
};

template <CustomShape T, typename Dates>
requires(!FieldRecord<T>) struct Codec<T, Dates>
{
    static T read(const Reader& reader) { return T::readJson(reader); }
    static QJsonValue write(const T& value) { return value.writeJson(); }
};

template <FieldRecord T, typename Dates> struct Codec<T, Dates>
{
    static T read(const Reader& reader)
    {
        reader.toObject(); // an object, or a type mismatch naming the path
        T record{};
        std::apply([&](const auto&... fields) { (readField(reader, record, fields), ...); },
                   T::jsonFields());
        return record;
    }

    static QJsonValue write(const T& record)
    {
        QJsonObject object;
        std::apply([&](const auto&... fields) { (writeField(object, record, fields), ...); },
                   T::jsonFields());
        return object;
    }

private:
    template <typename Member, typename Form>
    static void readField(const Reader& reader, T& record, const Field<T, Member, Form>& field)
    {
        const QString key = QString::fromLatin1(field.key);
        if constexpr (IsOptional<Member>::value) {
            if (const auto member = reader.optionalAt(key))
                record.*field.member = readValue<typename IsOptional<Member>::Inner, Form>(*member);
            else
                record.*field.member = std::nullopt;
        } else {
            record.*field.member = readValue<Member, Form>(reader.at(key));
        }
    }

    template <typename Member, typename Form>
    static void writeField(QJsonObject& object, const T& record,
                           const Field<T, Member, Form>& field)
    {
        const Member& value = record.*field.member;
        if constexpr (IsOptional<Member>::value) {
            if (value)
                object.insert(QString::fromLatin1(field.key),
                              writeValue<typename IsOptional<Member>::Inner, Form>(*value));
            else if (field.writesNullWhenAbsent)
                object.insert(QString::fromLatin1(field.key), QJsonValue(QJsonValue::Null));
        } else {
            object.insert(QString::fromLatin1(field.key), writeValue<Member, Form>(value));
        }
    }

    template <typename Value, typename Form> static Value readValue(const Reader& reader)
    {
        if constexpr (requires { Form::read(reader); })
            return Form::read(reader);
        else
            return Codec<Value, Dates>::read(reader);
    }

    template <typename Value, typename Form> static QJsonValue writeValue(const Value& value)
    {
        if constexpr (requires { Form::write(value); })
            return Form::write(value);
        else
            return Codec<Value, Dates>::write(value);
    }
};

} // namespace detail

// Reads a value of T from a JSON value; throws DecodeError naming the failing key path.
template <typename T, typename Dates = WholeSecondDates> T decode(const Reader& reader)
{
    return detail::Codec<T, Dates>::read(reader);
}

// Parses a document and reads T from it.
template <typename T, typename Dates = WholeSecondDates> T decode(const QByteArray& document)
{
    return decode<T, Dates>(Reader::parse(document));
}

// The JSON value of a record; throws EncodeError when a number in it is not finite.
template <typename T, typename Dates = WholeSecondDates> QJsonValue encode(const T& value)
{
    QJsonValue json = detail::Codec<T, Dates>::write(value);
    requireFiniteNumbers(json);
    return json;
}

// The one writer's texts of a record: indented for snapshots, exports and digests; compact
// for request bodies. Keys are sorted in both.
template <typename T, typename Dates = WholeSecondDates> QByteArray encodePretty(const T& value)
{
    return writePretty(encode<T, Dates>(value));
}

template <typename T, typename Dates = WholeSecondDates> QByteArray encodeCompact(const T& value)
{
    return writeCompact(encode<T, Dates>(value));
}

} // namespace Json
