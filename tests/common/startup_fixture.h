#pragma once

#include "find_control.h"
#include "port_table.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Accepts every modal dialog as soon as it is up, and tells which ones came. A dialog of the
// class named in leaveOpen is told and left up, and the answering ends there: onShown decides
// what happens while it waits.
class DialogAnswerer : public QObject
{
public:
    QStringList shown;
    std::function<void(QDialog *)> onShown;
    QString leaveOpen;

    DialogAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                const QString name = QString::fromLatin1(dialog->metaObject()->className());
                const bool left = name == leaveOpen;
                if (left) {
                    m_timer.stop();
                }
                shown.append(name);
                if (onShown) {
                    onShown(dialog);
                }
                if (!left) {
                    dialog->accept();
                }
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The four windows of the program as main() makes them, with a settings folder of their own.
struct StartupFixture
{
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;

    // The machine's own serial ports stay out of the way: only Devices entries count.
    static void ignoreSystemPorts()
    {
        PortTable::setSystemPortsProvider([] { return QList<QSerialPortInfo>(); });
    }

    bool freshSettings()
    {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        return config->isValid();
    }

    // A control of the main window by its designer name.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return findControl<T>(*form, name);
    }

    QString configFile() const { return config->filePath(QStringLiteral("Calvento.conf")); }

    void makeWindows()
    {
        form = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(form.get());
        form3 = std::make_unique<TForm3>(form.get());
        form4 = std::make_unique<TForm4>();
        form->AttachDialogs(form2.get(), form3.get(), form4.get());
    }

    void closeWindows()
    {
        if (form) {
            form->close();
        }
        form4.reset();
        form3.reset();
        form2.reset();
        form.reset();
    }

    // The configuration dialog's list, as the operator sees it.
    QComboBox *portBox() const { return findControl<QComboBox>(*form2, "ComboBox1"); }

    QStringList portList() const
    {
        const QComboBox *box = portBox();
        QStringList entries;
        for (int i = 0; i < box->count(); ++i) {
            entries.append(box->itemText(i));
        }
        return entries;
    }
};
