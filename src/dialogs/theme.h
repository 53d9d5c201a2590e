#pragma once

#include <QColor>
#include <QString>

#include <initializer_list>
#include <utility>

// The dark theme's colour names and fonts. Every style sheet of the program is written with
// these, so the sheets stay one look. The values are plain character arrays so that style
// sheets defined as global constants in other files can use them during static
// initialisation without depending on initialisation order.

// Solid colours, written the way the style sheets write them.
constexpr char WINDOW_BG[] = "#12121a";
constexpr char CARD_BG[] = "#1a1a26";
constexpr char MENU_BG[] = "#1e1e2a";
constexpr char ACCENT[] = "#7c6ef0";
constexpr char ACCENT_HOVER[] = "#6a5de0";
constexpr char ACCENT_PRESSED[] = "#5a4dd0";
constexpr char ACCENT_LIGHT[] = "#a598f7";
constexpr char TEXT_MAIN[] = "#e8e8f5";
constexpr char TEXT_BRIGHT[] = "#f0f0ff";
constexpr char TEXT_TITLE[] = "#f0f0f8";
constexpr char TEXT_FIELD[] = "#e0e0f0";
// Some sheets write white in full and some in short; both spellings are kept so that each
// sheet reads as it always has.
constexpr char WHITE[] = "#ffffff";
constexpr char WHITE_SHORT[] = "#fff";

// The red, green and blue parts of the colours that are used at several alphas.
constexpr char ACCENT_RGB[] = "124,110,240";
constexpr char TEXT_MUTED_RGB[] = "200,200,220";
constexpr char TEXT_DIM_RGB[] = "180,180,210";
constexpr char VEIL_RGB[] = "255,255,255";
constexpr char DANGER_RGB[] = "248,113,113";

// Colours used at a single alpha.
constexpr char TEXT_SOFT[] = "rgba(220,220,240,0.85)";
constexpr char TEXT_INFO[] = "rgba(160,200,240,0.75)";
constexpr char BADGE_TEXT[] = "rgba(160,150,220,0.55)";

// The faint outline around every dialog card is painted, not styled, so it is a colour.
constexpr int CARD_OUTLINE_ALPHA = 30;
inline QColor card_outline_colour() {
    return QColor(255, 255, 255, CARD_OUTLINE_ALPHA);
}
inline QColor card_fill_colour() {
    return QColor(QString::fromLatin1(CARD_BG));
}

// Fonts, each with the generic family that stands in where the named one is missing.
constexpr char FONT_UI[] = "'Segoe UI', sans-serif";
constexpr char FONT_MONO[] = "'Consolas', monospace";

// "rgba(r,g,b,alpha)" with the alpha as a fraction of 1 in its shortest form (0.1, 0.35),
// which is how the style-sheet parser reads it and how the sheets are written.
inline QString rgba_text(const char* rgb, double alpha) {
    return QStringLiteral("rgba(%1,%2)").arg(QString::fromLatin1(rgb), QString::number(alpha, 'g', 6));
}

inline QString accent_at(double alpha) {
    return rgba_text(ACCENT_RGB, alpha);
}
inline QString text_muted(double alpha) {
    return rgba_text(TEXT_MUTED_RGB, alpha);
}
inline QString text_dim(double alpha) {
    return rgba_text(TEXT_DIM_RGB, alpha);
}
inline QString veil(double alpha) {
    return rgba_text(VEIL_RGB, alpha);
}
inline QString danger(double alpha) {
    return rgba_text(DANGER_RGB, alpha);
}

// One style-sheet rule, "selector { property: value; ... }" and a line break, so that a sheet
// reads like its table: one call per rule, declarations in order.
using StyleDeclaration = std::pair<QString, QString>;

inline QString style_rule(const QString& selector, std::initializer_list<StyleDeclaration> declarations) {
    QString rule = selector + QStringLiteral(" {");
    for (const StyleDeclaration& declaration : declarations)
        rule += QLatin1Char(' ') + declaration.first + QStringLiteral(": ") + declaration.second +
                QLatin1Char(';');
    rule += QStringLiteral(" }\n");
    return rule;
}
