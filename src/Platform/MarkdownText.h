#pragma once

#include <QString>

// Text from a service or an imported file, written into a Markdown document the console composes
// (a research brief, a record summary) so that it stays text: an inline code span, inside which
// no renderer makes a heading, an emphasis, an image, a link, an autolink or HTML of it. A line
// break becomes a space (a break would end the list item or the table row the text stands in),
// control characters are dropped and direction controls set apart (OutsideText), and the fence is
// longer than any run of backquotes in the text, so none can close it early.
namespace MarkdownText {

// `text` as one inline code span. The empty text gives an empty pair of backquotes.
QString codeSpan(const QString& text);

// `text` as a code span in a table cell: a "|" splits a row even inside a code span, so it is
// written "\|", which the table reads as a "|" of the cell's text.
QString tableCell(const QString& text);

// A whole Markdown document from a service (its report, its summary), written as the service
// formatted it, but as text only: control characters dropped and each line's direction controls
// set apart (OutsideText::document), and nothing in it read as HTML. A "<" that would open a tag,
// a closing tag, a comment or a declaration is written "&lt;", and a "&" that would start a
// character reference "&amp;", so a viewer loads no picture and draws no markup of the
// service's (nor a direction control spelt as a reference). Inside a fenced code block that
// opens at the start of a line, where a renderer reads neither, nothing is changed; every other
// byte stays as it is.
QString document(const QString& text);

} // namespace MarkdownText
