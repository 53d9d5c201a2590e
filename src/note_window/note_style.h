#pragma once

#include <QColor>
#include <QString>

// The header's context menu, set on the menu itself so it keeps the dark look on any note colour.
extern const QString CONTEXT_MENU_STYLE;

// The one style sheet a note sets on itself; everything that paints a background stays
// transparent so the painted card shows through.
QString note_style_sheet(const QColor& bg_color, const QColor& txt_color);
