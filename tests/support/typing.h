#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

// Types `text` into `target` one character at a time, the way a keyboard layout or an input
// method hands over characters that have no key of their own (QTest::keyClicks knows only ASCII).
inline void type_text(QWidget* target, const QString& text) {
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, character, Qt::NoModifier);
    }
}
