#pragma once

#include <QString>

namespace ExportFileName {

enum class Letters
{
    anyScript, // letters and digits of every script stay
    asciiOnly, // only A-Z, a-z and 0-9 stay
};

// The most characters of outside text in a suggested name: a save panel then shows the whole
// name, and no file system refuses it as too long (a service's symbol may be a page long).
inline constexpr qsizetype longestStem = 40;

// The part of a suggested export file name that comes from outside text (a symbol, a record's
// id, a subject's identifier): only letters and digits, "-", "_" and "." survive, and no
// leading dot, so the save panel never proposes another folder, a hidden file or "..". It is
// cut after `longestStem` characters.
QString safeStem(const QString& text, Letters letters);

} // namespace ExportFileName
