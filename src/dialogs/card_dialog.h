#pragma once

#include <QDialog>
#include <QPoint>

#include <optional>

class QLabel;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QVBoxLayout;

// A fixed-size dialog without a system frame: it paints its own rounded card with a faint
// outline, leaves everything outside the card transparent, and is moved by dragging any part
// of the card that no child widget claims.
class CardDialog : public QDialog {
    Q_OBJECT

public:
    int radius() const { return _radius; }

protected:
    CardDialog(const QString& title, const QSize& size, int radius, QWidget* parent = nullptr);

    // Fills the dialog with the card widget carrying `style` and gives it a vertical layout
    // whose first row is the title with the "×" button; the dialog's content goes below.
    // Called by each dialog once its own state exists.
    QVBoxLayout* _build_card(const QString& style, const QString& card_name, const QMargins& margins,
                             int spacing, const QSize& close_size);

    // The closing row of the new-note and settings dialogs: "Cancel" rejects, the primary
    // button `confirm_text` accepts and answers Enter.
    void _add_cancel_confirm_row(QVBoxLayout* layout, const QString& confirm_text);

    // Lets a button other than the primary one answer Enter only while the user has tabbed to
    // it: a click gives it no focus, so Enter after the click still confirms the dialog.
    static void _answer_enter_when_tabbed_to(QPushButton* button);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    std::optional<QPoint> _drag_pos;

private:
    int _radius;
};
