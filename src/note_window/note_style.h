#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The header's context menu, set on the menu itself so it keeps the dark look on any note colour.
extern const QString CONTEXT_MENU_STYLE;

// The one style sheet a note sets on itself; everything that paints a background stays
// transparent so the painted card shows through.
QString note_style_sheet(const QColor& bg_color, const QColor& txt_color);

// The hidden widget that holds the sheet of every note with these colours. A note window is its
// child, so the sheet reaches the note as if set on it, but is parsed once per pair of colours
// rather than once per note: each parsed copy costs about 70 KiB. The holders stay for the
// process's life, since every note of their colours depends on them.
QWidget* note_look(const QColor& bg_color, const QColor& txt_color);
