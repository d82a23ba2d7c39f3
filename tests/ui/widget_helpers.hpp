/*
 * Sends synthetic mouse and key events straight to a widget through QApplication::sendEvent, so
 * tests can press, release, click and type with no window system delivering input. SendMouse
 * builds every mouse event, Click is Press then Release at the widget's centre, and VisibleText
 * reads back what a control shows.
 */
#pragma once
// Driving widgets as a user would, without the platform: events go straight to the widget.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWidget>

namespace qivra::test {

inline void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint local) {
    // A press or double click reports its own button as held, and a release reports none, as a
    // real release would.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is derived from the local point, so handlers that read either one agree.
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonPress, b, w->rect().center());
}
inline void Release(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonRelease, b, w->rect().center());
}
inline void Click(QWidget* w) {
    Press(w);
    Release(w);
}

inline void TypeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        // Only digits and '-' get their own key codes, and any other character is sent as Key_A
        // with itself as the text. For example, "-12" sends Key_Minus, Key_1 and Key_2.
        const int key = ch.isDigit()             ? Qt::Key_0 + ch.digitValue()
                        : ch == QLatin1Char('-') ? Qt::Key_Minus
                                                 : Qt::Key_A;
        // Each character gets a press and then a release, and both carry the character as their
        // text.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// What a control shows, whatever its kind.
inline QString VisibleText(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    // A widget of any other kind falls back to its accessible name.
    return w->accessibleName();
}

}  // namespace qivra::test
