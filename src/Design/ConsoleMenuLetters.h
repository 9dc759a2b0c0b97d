#pragma once

#include <QStringList>

// Every item of every menu has a letter of its own, as the menus of every KDE application do:
// with the menu open, the letter chooses the item ("s" for Save Research Snapshot in the File
// menu). The letters are given as the items are added or renamed, so no menu builder picks
// them: an item keeps a letter its text gives when no earlier item of the menu has it, and an
// item without one takes the first of its words' initials still free in its menu, else the
// first other letter or digit still free.
namespace ConsoleMenuLetters {

// Starts giving letters to the items of every menu and menu bar of the application; once, later
// calls do nothing.
void install();

// `texts` (an item's text as Qt reads it: "&&" is a shown "&", "&x" makes x the letter) with a
// letter each, unique among them, wherever an item has a letter or digit to give; an empty text
// (a separator) stays empty.
QStringList lettered(const QStringList& texts);

} // namespace ConsoleMenuLetters
