/*
 * Builds the console's colours from literal components on each call; nothing is cached or shared.
 * An adaptive role returns a pair, the dark value first and the light one second, so swapping the
 * two would invert the role. The brand colours are single values, which the gradient joins.
 */
#include "Design/ConsoleTheme.h"

#include <QRectF>

namespace {

// Components run from 0 to 1, not 0 to 255: 0.129f is about 33 of 255.
QColor srgb(float red, float green, float blue, float opacity = 1.0f)
{
    return QColor::fromRgbF(red, green, blue, opacity);
}

QColor white(float opacity)
{
    return srgb(1.0f, 1.0f, 1.0f, opacity);
}

} // namespace

namespace ConsoleTheme {

ConsoleColor electricBlue()
{
    return {srgb(0.129f, 0.718f, 1.0f), srgb(0.078f, 0.404f, 0.659f)};
}

ConsoleColor signalCyan()
{
    return {srgb(0.349f, 0.835f, 0.961f), srgb(0.071f, 0.42f, 0.514f)};
}

ConsoleColor slateViolet()
{
    return {srgb(0.557f, 0.341f, 1.0f), srgb(0.427f, 0.275f, 0.647f)};
}

ConsoleColor violetSoft()
{
    return {srgb(0.706f, 0.549f, 1.0f), srgb(0.345f, 0.216f, 0.549f)};
}

ConsoleColor emerald()
{
    return {srgb(0.22f, 0.69f, 0.478f), srgb(0.114f, 0.498f, 0.314f)};
}

ConsoleColor crimson()
{
    return {srgb(0.847f, 0.345f, 0.369f), srgb(0.651f, 0.278f, 0.188f)};
}

ConsoleColor canvasBackground()
{
    return {srgb(0.02f, 0.024f, 0.039f), srgb(0.965f, 0.941f, 0.902f)};
}

ConsoleColor railBackground()
{
    return {srgb(0.035f, 0.043f, 0.071f), srgb(0.937f, 0.91f, 0.863f)};
}

ConsoleColor surfacePrimary()
{
    return {srgb(0.051f, 0.063f, 0.098f), srgb(1.0f, 0.976f, 0.941f)};
}

ConsoleColor surfaceElevated()
{
    return {srgb(0.071f, 0.086f, 0.141f), srgb(1.0f, 0.992f, 0.969f)};
}

ConsoleColor surfaceRecessed()
{
    return {srgb(0.031f, 0.039f, 0.063f), srgb(0.925f, 0.894f, 0.843f)};
}

ConsoleColor hairline()
{
    // The dark value is translucent and lets the surface under it through; the light one is
    // opaque.
    return {srgb(0.651f, 0.737f, 0.898f, 0.16f), srgb(0.847f, 0.8f, 0.729f)};
}

ConsoleColor machinedBevel()
{
    return {white(0.055f), white(0.85f)};
}

ConsoleColor strongHairline()
{
    // The light value repeats electricBlue()'s light components at 38 % opacity; as separate
    // literals, they must be changed together to stay matched.
    return {srgb(0.349f, 0.682f, 1.0f, 0.32f), srgb(0.078f, 0.404f, 0.659f, 0.38f)};
}

ConsoleColor secondaryInk()
{
    return {srgb(0.651f, 0.678f, 0.741f), srgb(0.384f, 0.361f, 0.333f)};
}

ConsoleColor tertiaryInk()
{
    return {srgb(0.478f, 0.514f, 0.592f), srgb(0.424f, 0.384f, 0.345f)};
}

ConsoleColor primaryInk()
{
    return {white(0.85f), srgb(0.0f, 0.0f, 0.0f, 0.85f)};
}

QColor yarvoBlue()
{
    return srgb(0.086f, 0.545f, 0.82f);
}

QColor yarvoPurple()
{
    return srgb(0.388f, 0.204f, 0.604f);
}

QLinearGradient yarvoGradient(const QRectF& bounds)
{
    // The end points are in the painter's coordinates, so `bounds` should be the area being
    // filled. Halfway between them the red component is (0.086 + 0.388) / 2 = 0.237.
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0.0, yarvoBlue());
    gradient.setColorAt(1.0, yarvoPurple());
    return gradient;
}

} // namespace ConsoleTheme
