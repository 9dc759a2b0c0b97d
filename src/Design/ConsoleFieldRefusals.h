#pragma once

#include <optional>

class ConsoleNumberField;
class QString;
class QWidget;

// The refusals on show in a window's number fields, remembered by the field's name. Screens and
// the tabs inside them are built anew whenever they are shown, and a user who typed a number that
// was refused, and went elsewhere before reading why, must still find the reason beside the field
// when it is shown again. A refusal comes back only while its field still holds the value it was
// refused against, in the scenario it was refused in: a value that changed meanwhile, or a
// scenario replaced by a restore or a hand-off, ends it, as it does on a field that stayed.
namespace ConsoleFieldRefusals {

// Makes `scope` remember the refusals of the number fields inside it, however deep they sit.
void install(QWidget& scope);
// Remembers the refusal the field has on show, or forgets its name's when it has none. Nothing
// when no scope around the field remembers.
void remember(const ConsoleNumberField& field);
// The refusal remembered for a field of this name, while the field holds the value and the
// scenario it was refused against; a remembered refusal of another is forgotten.
std::optional<QString> recall(const ConsoleNumberField& field);

} // namespace ConsoleFieldRefusals
