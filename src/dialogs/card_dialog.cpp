#include "dialogs/card_dialog.h"

#include "dialogs/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

CardDialog::CardDialog(const QString& title, const QSize& size, int radius, QWidget* parent)
    : QDialog(parent), _radius(radius) {
    setWindowTitle(title);
    setFixedSize(size);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);
}

QVBoxLayout* CardDialog::_build_card(const QString& style, const QString& card_name, const QMargins& margins,
                                     int spacing, const QSize& close_size) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The sheet lives on the card widget rather than the dialog, and declares it transparent,
    // so the card painted by the dialog shows through.
    auto* card = new QWidget(this);
    if (!card_name.isEmpty())
        card->setObjectName(card_name);
    card->setStyleSheet(style);
    outer->addWidget(card);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);

    auto* title_row = new QHBoxLayout();
    auto* title = new QLabel(windowTitle(), card);
    title->setObjectName(QStringLiteral("title"));
    title_row->addWidget(title);
    title_row->addStretch();
    auto* close = new QPushButton(QStringLiteral("\u00d7"), card);
    close->setObjectName(QStringLiteral("close"));
    close->setFixedSize(close_size);
    close->setAccessibleName(QStringLiteral("Close"));
    // Like a title bar's close box, it takes no keyboard focus: otherwise it would hold the
    // focus when the dialog opens and Enter would throw away what was just chosen or typed.
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    title_row->addWidget(close);
    layout->addLayout(title_row);
    return layout;
}

void CardDialog::_add_cancel_confirm_row(QVBoxLayout* layout, const QString& confirm_text) {
    QWidget* card = layout->parentWidget();
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    _answer_enter_when_tabbed_to(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(confirm_text, card);
    confirm->setObjectName(QStringLiteral("btn_create"));
    // Enter confirms what was chosen or typed, as in any dialog, instead of reaching the first
    // button in tab order.
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
}

void CardDialog::_answer_enter_when_tabbed_to(QPushButton* button) {
    // An auto-default button with the focus is the one Enter presses, the desktop's way; only
    // Tab brings the focus to it, so only a user who went there on purpose finds it answering.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
}

void CardDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _drag_pos = event->globalPosition().toPoint();
}

void CardDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!_drag_pos || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    move(pos() + global - *_drag_pos);
    _drag_pos = global;
}

void CardDialog::mouseReleaseEvent(QMouseEvent*) {
    _drag_pos.reset();
}

void CardDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(card_fill_colour());
    painter.setPen(QPen(card_outline_colour(), 1));
    // One pixel short on the right and at the bottom, so the outline stays inside the window.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), _radius, _radius);
}
