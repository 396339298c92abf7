#pragma once

#include <QObject>
#if __has_include(<QWidget>)
#include <QWidget>
#endif
#include <QString>
#include <QtGlobal>

// Whether object belongs to root's own window: no other window (a dialog parented to it)
// lies between them. The dialogs reuse names such as Label1 and Button1. A test without Qt
// Widgets (the command exchange's timer) has no windows to tell apart.
inline bool belongsToWindowOf(const QObject *object, const QObject *root)
{
#if __has_include(<QWidget>)
    for (const QObject *up = object->parent(); up && up != root; up = up->parent()) {
        if (up->isWidgetType() && static_cast<const QWidget *>(up)->isWindow()) {
            return false;
        }
    }
#else
    Q_UNUSED(object)
    Q_UNUSED(root)
#endif
    return true;
}

// The window's controls are private; tests, the soak and the benchmarks reach them by their
// object names, the system names (Button3, Label17, Timer1). A name that is missing, names a
// control of another type or is given twice in the window stops the program with the name, so
// a renamed control breaks the run at once instead of handing out a null pointer.
template <typename T> T *findControl(const QObject &root, const QString &name)
{
    T *found = nullptr;
    int matches = 0;
    for (T *candidate : root.findChildren<T *>(name)) {
        if (belongsToWindowOf(candidate, &root)) {
            found = candidate;
            ++matches;
        }
    }
    if (matches != 1) {
        qFatal("findControl: %d controls of type %s named \"%s\" in %s", matches,
               T::staticMetaObject.className(), qUtf8Printable(name),
               qUtf8Printable(root.objectName()));
    }
    return found;
}
