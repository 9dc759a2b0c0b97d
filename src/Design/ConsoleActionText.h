#pragma once

#include <QString>

// Texts that Qt shows on menu items, actions and buttons read "&" as a keyboard mnemonic: the
// sign vanishes and the next letter is underlined ("History & Steps" shows "History _Steps").
namespace ConsoleActionText {

// `text` to be shown exactly as written: every "&" doubled.
QString literal(const QString& text);

} // namespace ConsoleActionText
