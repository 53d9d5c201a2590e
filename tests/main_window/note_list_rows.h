#pragma once

#include "main_window/main_window.h"
#include "main_window/note_list_layout.h"
#include "main_window/note_rows.h"

#include <QBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// The rows the main window's list holds now; rows thrown away by an update are no longer in
// the layout.
inline QList<QWidget*> rows_of(const MainWindow& window) {
    QList<QWidget*> rows;
    for (int i = 0; i < window._notes_list->count(); ++i)
        if (QWidget* row = window._notes_list->itemAt(i)->widget())
            rows.append(row);
    return rows;
}

// How many rows carry the badge of a hidden note.
inline int hidden_badges(const MainWindow& window) {
    int badges = 0;
    for (QWidget* row : rows_of(window))
        if (row->findChild<QLabel*>("hidden_badge"))
            ++badges;
    return badges;
}

// Everything a user or a style sheet can tell of one row, item by item from left to right.
inline QStringList describe_row(QWidget* row) {
    auto* layout = qobject_cast<QBoxLayout*>(row->layout());
    QStringList parts;
    parts << row->objectName() << QString::number(row->layout()->spacing());
    const QMargins margins = row->layout()->contentsMargins();
    parts << QStringLiteral("%1 %2 %3 %4")
                 .arg(margins.left())
                 .arg(margins.top())
                 .arg(margins.right())
                 .arg(margins.bottom());
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QString part = QStringLiteral("stretch %1: ").arg(layout->stretch(i));
        if (QWidget* widget = item->widget()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                text = button->text();
            const bool explicitly_hidden =
                widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
            part += QStringLiteral("%1#%2 \"%3\" style \"%4\" tip \"%5\" cursor %6 min %7x%8 max %9x%10 %11")
                        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                             text, widget->styleSheet(), widget->toolTip())
                        .arg(widget->cursor().shape())
                        .arg(widget->minimumWidth())
                        .arg(widget->minimumHeight())
                        .arg(widget->maximumWidth())
                        .arg(widget->maximumHeight())
                        .arg(explicitly_hidden ? QStringLiteral("hidden") : QStringLiteral("shown"));
        } else {
            part += QStringLiteral("space %1").arg(item->sizeHint().width());
        }
        parts << part;
    }
    return parts;
}

// The widgets that Tab goes through in `window`, in order, from the window's first: a row's
// button by its row and role, any other widget by its name.
inline QStringList tab_order(const MainWindow& window) {
    const QList<QWidget*> rows = rows_of(window);
    QStringList order;
    const QWidget* start = &window;
    for (QWidget* widget = start->nextInFocusChain(); widget && widget != start;
         widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(&window))
            continue;
        QString name = widget->objectName();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)->isAncestorOf(widget))
                name = QStringLiteral("row %1 %2").arg(i).arg(name);
        order << name;
        if (order.size() > 100000)
            return {QStringLiteral("a Tab order without end")};
    }
    return order;
}

// The first way in which `window`'s list differs from the list that a window built afresh for
// the same notes shows, or an empty text when they are the same, widget by widget and down to
// the note each row's buttons act on.
inline QString list_difference(const MainWindow& window, const QList<NoteWindow*>& notes) {
    MainWindow fresh(window.app_ref);
    fresh.refresh_note_list(notes);
    if (window._notes_label->text() != fresh._notes_label->text())
        return QStringLiteral("count \"%1\" instead of \"%2\"")
            .arg(window._notes_label->text(), fresh._notes_label->text());
    const QList<QWidget*> kept = rows_of(window);
    const QList<QWidget*> built = rows_of(fresh);
    if (kept.size() != built.size())
        return QStringLiteral("%1 rows instead of %2").arg(kept.size()).arg(built.size());
    for (int i = 0; i < kept.size(); ++i) {
        const QStringList shown = describe_row(kept.at(i));
        const QStringList wanted = describe_row(built.at(i));
        for (int part = 0; part < std::max(shown.size(), wanted.size()); ++part) {
            const QString a = shown.value(part), b = wanted.value(part);
            if (a != b)
                return QStringLiteral("row %1, part %2: %3 instead of %4").arg(i).arg(part).arg(a, b);
        }
        if (window.rows().note_at(i) != notes.at(i))
            return QStringLiteral("row %1 acts on another note").arg(i);
    }
    const QStringList tabs = tab_order(window);
    const QStringList fresh_tabs = tab_order(fresh);
    for (int i = 0; i < std::max(tabs.size(), fresh_tabs.size()); ++i)
        if (tabs.value(i) != fresh_tabs.value(i))
            return QStringLiteral("Tab stop %1: \"%2\" instead of \"%3\"")
                .arg(i)
                .arg(tabs.value(i), fresh_tabs.value(i));
    // Each row lies where a list laid out afresh would put it: below the row before, across
    // the list's width, whichever band holds it, once the layout pass an update asks for ran.
    NoteListLayout* list = window._notes_list;
    list->activate();
    const QWidget* content = window._scroll_content;
    const QRect area = content->rect().marginsRemoved(list->contentsMargins());
    int top = area.top();
    for (int i = 0; i < kept.size(); ++i) {
        const QWidget* row = kept.at(i);
        const QRect place(row->mapTo(content, QPoint(0, 0)), row->size());
        const QRect wanted(area.left(), top, area.width(), list->itemAt(i)->sizeHint().height());
        if (!row->isVisibleTo(content) || place != wanted)
            return QStringLiteral("row %1 at %2,%3 %4x%5%6 instead of %7,%8 %9x%10")
                .arg(i)
                .arg(place.x())
                .arg(place.y())
                .arg(place.width())
                .arg(place.height())
                .arg(row->isVisibleTo(content) ? QString() : QStringLiteral(" (hidden)"))
                .arg(wanted.x())
                .arg(wanted.y())
                .arg(wanted.width())
                .arg(wanted.height());
        top += wanted.height() + list->spacing();
    }
    // The list keeps its sums over the rows between updates; they must be what a walk over the
    // rows as they are now gives.
    const QSize kept_hint = list->sizeHint();
    const QSize kept_minimum = list->minimumSize();
    list->invalidate();
    if (list->sizeHint() != kept_hint || list->minimumSize() != kept_minimum)
        return QStringLiteral("the list's kept size %1x%2 (at least %3x%4) instead of %5x%6 (at least %7x%8)")
            .arg(kept_hint.width())
            .arg(kept_hint.height())
            .arg(kept_minimum.width())
            .arg(kept_minimum.height())
            .arg(list->sizeHint().width())
            .arg(list->sizeHint().height())
            .arg(list->minimumSize().width())
            .arg(list->minimumSize().height());
    return QString();
}
