#include "dialogs/colour_swatch.h"

#include "dialogs/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr qreal FOCUS_RING_WIDTH = 2.0;

// What a screen reader is told of a swatch: a radio button of the palette, checked while it
// carries the ring, whose press action chooses it as a click does.
class SwatchAccessible : public QAccessibleWidget {
public:
    explicit SwatchAccessible(ColourSwatch* swatch) : QAccessibleWidget(swatch, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = swatch()->selected;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction())
            emit swatch()->pressed(swatch());
    }

private:
    ColourSwatch* swatch() const { return static_cast<ColourSwatch*>(widget()); }
};

QAccessibleInterface* swatch_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("ColourSwatch") && object && object->isWidgetType())
        return new SwatchAccessible(static_cast<ColourSwatch*>(object));
    return nullptr;
}

} // namespace

ColourSwatch::ColourSwatch(const QString& hex_color, const QString& name, QWidget* parent)
    : QWidget(parent), hex_color(hex_color), name(name) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(swatch_accessible);
        return true;
    }();
    Q_UNUSED(factory_installed);
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    setAccessibleName(QStringLiteral("Colour: ") + name);
    // Tab reaches it; a click chooses it without taking the focus from where the user was.
    setFocusPolicy(Qt::TabFocus);
}

void ColourSwatch::set_selected(bool on) {
    if (selected == on)
        return;
    selected = on;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ColourSwatch::mousePressEvent(QMouseEvent* event) {
    // Taken here so that a press on a swatch never starts dragging the dialog.
    event->accept();
    emit pressed(this);
}

void ColourSwatch::keyPressEvent(QKeyEvent* event) {
    // Space chooses, as on a radio button; Enter and Return go on to the dialog, which confirms.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit pressed(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColourSwatch::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ColourSwatch::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool ColourSwatch::_shows_focus() const {
    // Only once the user moves through the window by keyboard, as the toolkit's own widgets do:
    // a swatch that holds the focus merely because the dialog opened shows no mark.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (selected) {
        painter.setBrush(QColor(QString::fromLatin1(WHITE)));
        painter.drawEllipse(1, 1, 36, 36);
    }
    const int inset = selected ? 3 : 0;
    painter.setBrush(QColor(hex_color));
    painter.drawEllipse(inset + 2, inset + 2, 34 - 2 * inset, 34 - 2 * inset);
    if (_shows_focus()) {
        // The accent that marks a focused field elsewhere in the theme, as a ring round the disc
        // in the swatch's outermost two pixels.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(QString::fromLatin1(ACCENT)), FOCUS_RING_WIDTH));
        const qreal half = FOCUS_RING_WIDTH / 2;
        painter.drawEllipse(QRectF(half, half, width() - FOCUS_RING_WIDTH, height() - FOCUS_RING_WIDTH));
    }
}
