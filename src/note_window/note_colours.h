#pragma once

#include <QColor>
#include <QString>

// The colour a note falls back to whenever a stored or passed background cannot be read.
inline constexpr char DEFAULT_NOTE_COLOUR[] = "#3d2e6e";

// Whether `hex` is "#" followed by exactly six hexadecimal digits, in either case.
bool is_rrggbb(const QString& hex);

// The background a note can paint with: `hex` when it is #rrggbb, otherwise the default colour,
// so a hand-edited colour name or short form never reaches the luminance rule half-read.
QColor note_background_from(const QString& hex);

// The text colour that stays readable on a background: light text on dark notes, dark on light.
// A background that is not #rrggbb is read as the default note colour.
QString text_colour_for(const QString& bg_hex);

// Mixes c1 toward c2 by t per channel, truncating toward zero; the result is always opaque.
QColor blend_colours(const QColor& c1, const QColor& c2, double t);

// The colours a note mixes from its background and text colours. They never change after the
// note is built, because its background never does.
QColor selection_colour(const QColor& bg_color);
QColor dimmed_colour(const QColor& txt_color, const QColor& bg_color);
QColor checkbox_colour(const QColor& bg_color);
QColor separator_colour(const QColor& bg_color);
QColor grip_dot_colour(const QColor& bg_color);
