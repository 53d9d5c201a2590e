// The floor for start-up and memory: the least a Qt Widgets program of this size does before
// its first window is on screen.
//   bench_floor_window [TEXT | --main-window-text | --main-window-fonts]
// With TEXT the window shows it in a label: the floor of a window that draws any text at all,
// which has to set up the font database and load a font (and a fallback font for a glyph the
// first font lacks) before its first paint. With --main-window-text the label holds every
// character Wispen's main window shows at start-up, so that the fonts and fallback fonts of
// all of them are in the floor. With --main-window-fonts each of those texts has a label of its
// own in the family, pixel size, weight and letter spacing the main window draws it in, set
// through QFont, without a style sheet: what the toolkit spends on the fonts of that first frame.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

QString main_window_text() {
    return QStringList{
        QStringLiteral("Wispen"),           QStringLiteral("Your notes wisp like a bee on the desktop"),
        QStringLiteral("v" WISPEN_VERSION), QStringLiteral("\uFF0B  New Wisp    Ctrl+N"),
        QStringLiteral("WISPS  (0)"),       QStringLiteral("\u2699 \u21BB \u229F \u229E")}
        .join(QLatin1Char('\n'));
}

struct FontedText {
    QString text;
    int pixel_size;
    QFont::Weight weight;
    qreal letter_spacing;
};

// The main window's texts at start-up, each in the font its style sheet gives it.
QWidget* main_window_fonts() {
    const FontedText texts[] = {
        {QStringLiteral("Wispen"), 18, QFont::Bold, 0},
        {QStringLiteral("Your notes wisp like a bee on the desktop"), 12, QFont::Normal, 0},
        {QStringLiteral("v" WISPEN_VERSION), 10, QFont::Normal, 0.5},
        {QStringLiteral("\uFF0B  New Wisp    Ctrl+N"), 14, QFont::DemiBold, 0},
        {QStringLiteral("WISPS  (0)"), 10, QFont::DemiBold, 1.5},
        {QStringLiteral("\u2699 \u21BB \u229F \u229E"), 17, QFont::Normal, 0},
    };
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    for (const FontedText& fonted : texts) {
        QFont font;
        font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("sans-serif")});
        font.setPixelSize(fonted.pixel_size);
        font.setWeight(fonted.weight);
        if (fonted.letter_spacing > 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, fonted.letter_spacing);
        auto* label = new QLabel(fonted.text);
        label->setFont(font);
        column->addWidget(label);
    }
    return area;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(320, 480);
    if (argc > 1) {
        const QString argument = QString::fromLocal8Bit(argv[1]);
        if (argument == QLatin1String("--main-window-fonts"))
            window.setCentralWidget(main_window_fonts());
        else
            window.setCentralWidget(
                new QLabel(argument == QLatin1String("--main-window-text") ? main_window_text() : argument));
    }
    window.show();
    return application.exec();
}
