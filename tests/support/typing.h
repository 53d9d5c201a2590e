#pragma once

#include <QKeyEvent>
#include <QString>
#include <QtTest>

// Types `text` into `widget` one character at a time, as a keyboard or an input method
// delivers it: a key press and release carrying the character. Unlike QTest::keyClicks it
// takes any character, accented letters, CJK and emoji included.
inline void type_text(QWidget* widget, const QString& text) {
    const QList<uint> characters = text.toUcs4();
    for (const uint character : characters) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}
