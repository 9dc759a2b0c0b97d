/*
 * Reads JSON bytes into values that know their key path, and writes values back as text once every
 * number in them is known to be finite. Parsing checks outside data against Bounds, lets Qt build
 * the document and wraps its top level in a Reader with an empty path. Each step down from there
 * yields a new Reader with a longer path, so a type failure deep in the document can still say
 * where it happened. Writing walks the whole value before Qt formats it. The Lenient functions
 * work on plain Qt objects and return an absent or empty result where a Reader would throw.
 */
#include "Platform/JsonCodec.h"

#include "Platform/JsonBounds.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace Json {

namespace {

// The wording completes "Expected ... but found ...". Undefined leaves the switch for the last
// return.
const char* typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a Boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "text";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

// Where the first number that is not finite sits below this value, written from it
// (".legs[2].strike"); absent when every number is finite. The walk covers every value written,
// so the path is put together only for the number that fails, on the way back up.
std::optional<QString> nonFiniteNumberPath(const QJsonValue& value)
{
    // An empty string and nullopt differ here: the empty string says that this very value is the
    // bad number, so callers must test the optional and not the text.
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::nullopt : std::optional(QString());
    // Each level puts its own step in front of what came from below. For a NaN strike in the
    // second leg, the results on the way up are "", ".strike", "[1].strike" and ".legs[1].strike".
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (const auto below = nonFiniteNumberPath(array.at(i)))
                return u'[' + QString::number(i) + u']' + *below;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (const auto below = nonFiniteNumberPath(it.value()))
                return u'.' + it.key() + *below;
    }
    return std::nullopt;
}

// `path` names the value in messages ("legs[2]"); empty for a whole document.
void requireFinite(const QJsonValue& value, const QString& path)
{
    const std::optional<QString> below = nonFiniteNumberPath(value);
    if (!below)
        return;
    // With path "legs" and below "[2].strike" this gives "legs[2].strike"; the steps bring their
    // own dot or bracket, so none is added.
    QString where = path + *below;
    if (path.isEmpty() && where.startsWith(u'.'))
        where.remove(0, 1); // a member of the top level is named by its key alone
    throw EncodeError(
        QStringLiteral("The number at %1 is not finite and cannot be written as JSON.")
            .arg(where.isEmpty() ? QStringLiteral("the top level") : where));
}

QByteArray write(const QJsonValue& document, QJsonDocument::JsonFormat format)
{
    requireFinite(document, QString());
    if (document.isObject())
        return QJsonDocument(document.toObject()).toJson(format);
    if (document.isArray())
        return QJsonDocument(document.toArray()).toJson(format);
    // Text, a Boolean, null, an undefined value or a bare finite number ends here; a bare NaN has
    // already failed in requireFinite.
    throw EncodeError(
        QStringLiteral("Only an object or an array can be written as a JSON document."));
}

// "legs[2]": the path of an item, in one allocation.
QString itemPath(const QString& listPath, qsizetype index)
{
    char digits[24];
    // to_chars writes no terminating zero, so `end` is the only mark of where the digits stop.
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), index);
    Q_UNUSED(error); // the buffer holds any qsizetype
    QString path;
    // The 2 is for the brackets: "legs" with index 12 needs 4 + 2 + 2 = 8 characters.
    path.reserve(listPath.size() + 2 + (end - digits));
    path.append(listPath).append(u'[').append(QLatin1StringView(digits, end)).append(u']');
    return path;
}

// The path, named as the reader names it ("legs[2].strike"), of the value that begins at
// `offset` of JSON text that is well formed up to there; empty at the top level. Only the
// containers open at the offset count, so the walk keeps one level for each.
QString pathAt(QByteArrayView text, qsizetype offset)
{
    struct Level
    {
        bool inObject = false;
        // A view into the text being walked, valid only as long as those bytes are.
        QByteArrayView key; // with its quotes, as written
        qsizetype index = 0;
    };
    QList<Level> levels;
    // Tells a key from a text value: set after an opening brace or a comma in an object, and
    // cleared by the next string.
    bool keyNext = false;
    for (qsizetype i = 0; i < offset; ++i) {
        switch (text.at(i)) {
        case '{':
            levels.append({true, {}, 0});
            keyNext = true;
            break;
        case '[':
            levels.append({false, {}, 0});
            break;
        case '}':
        case ']':
            if (!levels.isEmpty())
                levels.removeLast();
            break;
        // Commas inside strings never get here, because the string case skips over them. In
        // `[10,20,1e400` two commas come before the last number, so its index is 2.
        case ',':
            if (levels.isEmpty())
                break;
            if (levels.last().inObject)
                keyNext = true;
            else
                ++levels.last().index;
            break;
        case '"': {
            const qsizetype start = i;
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. The loop stops on the closing quote, and the outer loop then steps past it.
            for (++i; i < offset && text.at(i) != '"'; ++i)
                if (text.at(i) == '\\')
                    ++i;
            // After an empty object keyNext is still set, so in `[{}, "x"]` the text is stored as
            // a key of the array's level. That does no harm, since an array level adds only its
            // index to the path.
            if (keyNext && !levels.isEmpty())
                levels.last().key = text.sliced(start, std::min(i + 1, offset) - start);
            keyNext = false;
            break;
        }
        default:
            break;
        }
    }
    // Levels run from the outermost in. For `{"legs":[{"strike":1},{"strike":1e400` they are key
    // "legs", index 1 and key "strike", which join to "legs[1].strike".
    QString path;
    for (const Level& level : levels) {
        // An object's key still has its quotes and escapes. It is parsed inside a pair of brackets
        // because QJsonDocument takes only an object or an array at the top.
        if (!level.inObject) {
            path = itemPath(path, level.index);
            continue;
        }
        // The key as its escapes spell it.
        const QString key =
            QJsonDocument::fromJson('[' + level.key.toByteArray() + ']').array().at(0).toString();
        path += path.isEmpty() ? key : u'.' + key;
    }
    return path;
}

// What is wrong with a number JSON allows but a double cannot hold (1e400, 1e-400), which Qt
// calls an "illegal number": it names the number, the key path that holds it and where it
// starts. None for any other fault.
std::optional<QString> numberOutOfRange(const QByteArray& bytes, const QJsonParseError& error)
{
    if (error.error != QJsonParseError::IllegalNumber)
        return std::nullopt;
    // Qt reports the offset just past the number.
    const qsizetype end = std::min<qsizetype>(error.offset, bytes.size());
    qsizetype start = end;
    // Walks back to the first character that cannot belong to a number. In `{"a":1e400}` the end
    // is 10 and the colon at 4 stops the walk, so start is 5.
    while (start > 0 && QByteArrayView("0123456789+-.eE").contains(bytes.at(start - 1)))
        --start;
    const QByteArrayView number = QByteArrayView(bytes).sliced(start, end - start);
    double value = 0;
    const auto [stop, failure] = std::from_chars(number.begin(), number.end(), value);
    // Only a run that is one whole number and out of range gets the special message; anything else
    // falls back to Qt's own error text.
    if (number.isEmpty() || failure != std::errc::result_out_of_range || stop != number.end())
        return std::nullopt;
    const QString path = pathAt(bytes, start);
    return QStringLiteral("The number %1 is beyond the range of a double (at %2, offset %3).")
        .arg(QString::fromLatin1(number), path.isEmpty() ? QStringLiteral("the top level") : path)
        .arg(start);
}

} // namespace

Reader::Reader(QJsonValue value, QString path) : m_value(std::move(value)), m_path(std::move(path))
{
}

Reader Reader::parse(const QByteArray& bytes, Source source)
{
    // Comes before the parse, so a document with too many items is refused before Qt builds it.
    if (source == Source::outside)
        Bounds::require(bytes);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(
            numberOutOfRange(bytes, error)
                .value_or(QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                              .arg(error.errorString())
                              .arg(std::min<qsizetype>(error.offset, bytes.size()))));
    // A parse without error leaves an object or an array at the top, so what is not an object is
    // an array.
    if (document.isObject())
        return Reader(document.object(), QString());
    return Reader(document.array(), QString());
}

// A key whose value is null counts as present, unlike in optionalAt, and a value that is not an
// object gives false instead of throwing.
bool Reader::contains(const QString& key) const
{
    return m_value.isObject() && m_value.toObject().contains(key);
}

// The place and the full stop are added here, so `problem` should carry neither.
void Reader::fail(const QString& problem) const
{
    throw DecodeError(QStringLiteral("%1 (at %2).").arg(problem, path()));
}

// An undefined value is reported as null too, because isNull covers both.
void Reader::typeMismatch(const char* expected) const
{
    if (isNull())
        fail(QStringLiteral("Expected %1 but found null").arg(QLatin1String(expected)));
    fail(QStringLiteral("Expected %1 but found %2")
             .arg(QLatin1String(expected), QLatin1String(typeName(m_value))));
}

// Every value read gets its path, though only a failure shows it: each is put together in one
// allocation.
QString Reader::childPath(const QString& key) const
{
    if (m_path.isEmpty())
        return key;
    QString path;
    // The 1 is for the dot: "legs[2]" and "strike" need 7 + 1 + 6 = 14 characters.
    path.reserve(m_path.size() + 1 + key.size());
    path.append(m_path).append(u'.').append(key);
    return path;
}

QString Reader::toString() const
{
    if (!m_value.isString())
        typeMismatch("text");
    return m_value.toString();
}

double Reader::toDouble() const
{
    if (!m_value.isDouble())
        typeMismatch("a number");
    return m_value.toDouble();
}

bool Reader::toBool() const
{
    if (!m_value.isBool())
        typeMismatch("a Boolean");
    return m_value.toBool();
}

QJsonObject Reader::toObject() const
{
    if (!m_value.isObject())
        typeMismatch("an object");
    return m_value.toObject();
}

QList<Reader> Reader::toArray() const
{
    if (!m_value.isArray())
        typeMismatch("an array");
    const QJsonArray array = m_value.toArray();
    QList<Reader> elements;
    elements.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        elements.append(Reader(array.at(i), itemPath(m_path, i)));
    return elements;
}

// The first element that is not text, null included, throws with its own index, so no partial list
// is returned.
QStringList Reader::toStringList() const
{
    QStringList texts;
    for (const Reader& element : toArray())
        texts.append(element.toString());
    return texts;
}

QList<std::pair<QString, Reader>> Reader::members() const
{
    const QJsonObject object = toObject();
    QList<std::pair<QString, Reader>> result;
    result.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        result.append({it.key(), Reader(it.value(), childPath(it.key()))});
    return result;
}

// A key that is present but null passes here and fails in the typed accessor that follows. So a
// missing strike is reported at "legs[0]", while a null one is reported at "legs[0].strike".
Reader Reader::at(const QString& key) const
{
    if (!m_value.isObject())
        typeMismatch("an object");
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        fail(QStringLiteral("Missing key \"%1\"").arg(key));
    return Reader(it.value(), childPath(key));
}

std::optional<Reader> Reader::optionalAt(const QString& key) const
{
    if (!m_value.isObject())
        typeMismatch("an object");
    // toObject returns a new object on each call, so it is kept in a variable: the iterator and
    // the end it is compared with must belong to the same one.
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it.value().isNull())
        return std::nullopt;
    return Reader(it.value(), childPath(key));
}

std::optional<QString> Reader::optionalString(const QString& key) const
{
    if (const auto member = optionalAt(key))
        return member->toString();
    return std::nullopt;
}

std::optional<double> Reader::optionalNumber(const QString& key) const
{
    if (const auto member = optionalAt(key))
        return member->toDouble();
    return std::nullopt;
}

// NaN or infinity reads as absent here, while a value of another type still throws through
// optionalNumber.
std::optional<double> Reader::optionalFiniteNumber(const QString& key) const
{
    const auto number = optionalNumber(key);
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Setting a key again replaces its earlier value, in this and the other overloads.
ObjectBuilder& ObjectBuilder::set(const QString& key, const QString& value)
{
    m_object.insert(key, value);
    return *this;
}

ObjectBuilder& ObjectBuilder::set(const QString& key, double value)
{
    // Checked before the insert, so a refused number leaves the object as it was.
    if (!std::isfinite(value))
        throw EncodeError(
            QStringLiteral("The value of \"%1\" is not finite and cannot be written as JSON.")
                .arg(key));
    m_object.insert(key, value);
    return *this;
}

// Without this overload an int argument would be ambiguous, as it converts equally well to double,
// qint64 and bool.
ObjectBuilder& ObjectBuilder::set(const QString& key, int value)
{
    m_object.insert(key, value);
    return *this;
}

// Qt keeps this as an integer, so 9007199254740993 does not lose its last digit as it would in a
// double.
ObjectBuilder& ObjectBuilder::set(const QString& key, qint64 value)
{
    m_object.insert(key, value);
    return *this;
}

ObjectBuilder& ObjectBuilder::set(const QString& key, bool value)
{
    m_object.insert(key, value);
    return *this;
}

ObjectBuilder& ObjectBuilder::set(const QString& key, const QJsonValue& value)
{
    // The key serves as the start of the path, so a bad number deep in the value is reported as,
    // say, "legs[2].strike".
    requireFinite(value, key);
    m_object.insert(key, value);
    return *this;
}

void requireFiniteNumbers(const QJsonValue& value)
{
    requireFinite(value, QString());
}

QByteArray writePretty(const QJsonValue& document)
{
    return write(document, QJsonDocument::Indented);
}

QByteArray writeCompact(const QJsonValue& document)
{
    return write(document, QJsonDocument::Compact);
}

namespace Lenient {

std::optional<QJsonObject> object(const QJsonObject& parent, const QString& key)
{
    // value() gives an undefined value for a missing key, so one type test covers missing, null
    // and wrong type; the functions below rely on the same.
    const QJsonValue value = parent.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QJsonArray> array(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = parent.value(key);
    return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
}

std::optional<QString> text(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = parent.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> boolean(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = parent.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<double> finiteNumber(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<double> finiteNumber(const QJsonObject& parent, const QString& key)
{
    return finiteNumber(parent.value(key));
}

// One bad element makes the whole list absent instead of being skipped: [1, null, 3] gives
// nullopt, not [1, 3], so positions never shift.
std::optional<QList<double>> finiteNumbers(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<double> numbers;
    for (const QJsonValue& element : value.toArray()) {
        const auto number = finiteNumber(element);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

std::optional<QStringList> texts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

QJsonObject documentObject(const QByteArray& document)
{
    // Only TooManyItems becomes an empty object; any other exception passes on to the caller.
    try {
        Bounds::require(document);
    } catch (const TooManyItems&) {
        return QJsonObject();
    }
    // Text that fails to parse yields a null document, for which isObject is false. The caller
    // therefore cannot tell bad text from a real `{}`.
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    return parsed.isObject() ? parsed.object() : QJsonObject();
}

} // namespace Lenient

} // namespace Json
