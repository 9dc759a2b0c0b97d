/*
 * Turns a text tone into a theme colour, handed back unresolved for the painting code to resolve.
 */
#include "ComparativeValuation/Views/ComparativeTones.h"

#include "Design/ConsoleTheme.h"

namespace ComparativeTones {

ConsoleColor color(ComparativeScreenTexts::Tone tone)
{
    using Tone = ComparativeScreenTexts::Tone;
    switch (tone) {
    case Tone::primary:
        return ConsoleTheme::primaryInk();
    case Tone::secondaryInk:
        return ConsoleTheme::secondaryInk();
    case Tone::electricBlue:
        return ConsoleTheme::electricBlue();
    case Tone::violetSoft:
        return ConsoleTheme::violetSoft();
    case Tone::emerald:
        return ConsoleTheme::emerald();
    case Tone::crimson:
        break;
    }
    // Crimson ends here, as would a value outside the enumerators; with no default, compilers can
    // warn of an unhandled tone.
    return ConsoleTheme::crimson();
}

} // namespace ComparativeTones
