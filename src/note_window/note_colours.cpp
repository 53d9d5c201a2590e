/*
 * Turns a note's stored background text into a usable colour and derives from it the shades the
 * note paints with. Both functions that take a note's colour as text swap unreadable input for the
 * default first, and the shades share one per-channel mix, toward white or, for dimmed text,
 * toward the background.
 */
#include "note_window/note_colours.h"

#include <QRegularExpression>

#include <algorithm>

bool is_rrggbb(const QString& hex) {
    // Anchored to the whole text: "$" alone would also match before a final line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
    return pattern.match(hex).hasMatch();
}

QColor note_background_from(const QString& hex) {
    return QColor(is_rrggbb(hex) ? hex : QString::fromLatin1(DEFAULT_NOTE_COLOUR));
}

QString text_colour_for(const QString& bg_hex) {
    const QString hex = is_rrggbb(bg_hex) ? bg_hex : QString::fromLatin1(DEFAULT_NOTE_COLOUR);
    const int red = hex.mid(1, 2).toInt(nullptr, 16);
    const int green = hex.mid(3, 2).toInt(nullptr, 16);
    const int blue = hex.mid(5, 2).toInt(nullptr, 16);
    // The weights add up to 1, so the result stays within 0..255. The default #3d2e6e has channels
    // 61, 46 and 110, which gives about 57.8, below 140, so it gets the light text.
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    return luminance < 140 ? QStringLiteral("#f0f0ff") : QStringLiteral("#1a1a2e");
}

namespace {
int mix_channel(int from, int to, double t) {
    // A fraction outside 0..1 would overshoot the channel range; the colour stays valid anyway.
    return std::clamp(static_cast<int>(from + (to - from) * t), 0, 255);
}
} // namespace

QColor blend_colours(const QColor& c1, const QColor& c2, double t) {
    return QColor(mix_channel(c1.red(), c2.red(), t), mix_channel(c1.green(), c2.green(), t),
                  mix_channel(c1.blue(), c2.blue(), t));
}

QColor selection_colour(const QColor& bg_color) {
    // On the default background, red goes from 61 to 61 + 194 * 0.12 = 84.28, cut to 84.
    return blend_colours(bg_color, Qt::white, 0.12);
}

QColor dimmed_colour(const QColor& txt_color, const QColor& bg_color) {
    return blend_colours(txt_color, bg_color, 0.5);
}

QColor checkbox_colour(const QColor& bg_color) {
    return blend_colours(bg_color, Qt::white, 0.3);
}

QColor separator_colour(const QColor& bg_color) {
    return blend_colours(bg_color, Qt::white, 0.15);
}

QColor grip_dot_colour(const QColor& bg_color) {
    return blend_colours(bg_color, Qt::white, 0.25);
}
