#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A control under root by its object name (the system name: "Button3", "ComboBox1"). A name
// that is missing, or a control of another kind, ends the test at once with the name, rather
// than as a null pointer somewhere further on.
template <typename T> T *findControl(const QObject *root, const char *name)
{
    T *control = root->findChild<T *>(QString::fromLatin1(name));
    if (!control) {
        qFatal("findControl: no %s named \"%s\" under %s", T::staticMetaObject.className(), name,
               root->metaObject()->className());
    }
    return control;
}
