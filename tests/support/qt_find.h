// Finding what a person sees in a widget tree: a control by the name a screen reader reads, a
// label by its text. Hidden widgets don't count.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace chronar::test {

// The first widget of type W inside `root`, visible with it, whose accessible name is `name`.
template <class W = QWidget> W* named(QWidget& root, const QString& name) {
    for (W* w : root.findChildren<W*>()) {
        if (w->accessibleName() == name && w->isVisibleTo(&root)) {
            return w;
        }
    }
    return nullptr;
}

// The same for controls, buttons unless told otherwise.
template <class W = QAbstractButton> W* control(QWidget& root, const QString& name) {
    return named<W>(root, name);
}

// Whether a label inside `root`, visible with it, reads exactly `text`.
inline bool showsText(QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&root)) {
            return true;
        }
    }
    return false;
}

} // namespace chronar::test
