// The tool bars' icons, drawn at run time so they stay sharp at any scale.
#pragma once
#include <QIcon>
#include <QString>

namespace orvex::desktop {

// A short text (a letter, a sign) in a rounded tile.
QIcon glyphIcon(const QString& text);
// A regular polygon of n sides (n < 3: a struck-out one).
QIcon ringIcon(int sides);
// n parallel strokes between two dots (0: the dots alone).
QIcon linkIcon(int order);
// Two balls and a stick, in the given style: 0 wire, 1 balls and sticks, 2 space-filling,
// 3 clouds, 4 clouds without side lobes, 5 polarity.
QIcon styleIcon(int style);
// A hooked arrow pointing back (undo) or, mirrored, forward (redo).
QIcon historyIcon(bool forward);
// The program's icon.
QIcon appIcon();

}  // namespace orvex::desktop
