#pragma once

// The keys that open menus on a Linux desktop, beside the Menu key that Qt knows: Shift+F10 opens
// the context menu of the control with the keyboard (a field's Cut, Copy, Paste), as the Menu key
// does, for keyboards that have no Menu key; F10 opens the window's menu bar at its first menu,
// where the arrows go on to the others.
namespace ConsoleMenuKeys {

// Starts watching the application's keys; once, later calls do nothing.
void install();

} // namespace ConsoleMenuKeys
