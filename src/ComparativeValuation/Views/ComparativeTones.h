#pragma once

#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "Design/ConsoleColor.h"

// The theme colour of each tone the comparative screen's texts name.
namespace ComparativeTones {

ConsoleColor color(ComparativeScreenTexts::Tone tone);

} // namespace ComparativeTones
