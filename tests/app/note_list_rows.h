#pragma once

#include "app/main_window.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QList>
#include <QWidget>

// The rows the main window's list holds now; rows thrown away by a rebuild are no longer in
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
