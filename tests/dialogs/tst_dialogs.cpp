#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

struct Parts
{
    std::unique_ptr<QDialog> dialog;
    QLabel *label;
    QPushButton *button;
};

Parts Make(int which)
{
    switch (which) {
    case 2: {
        auto form = std::make_unique<TForm2>();
        Parts parts{nullptr, form->Label1, form->Button1};
        parts.dialog = std::move(form);
        return parts;
    }
    case 3: {
        auto form = std::make_unique<TForm3>();
        Parts parts{nullptr, form->Label1, form->Button1};
        parts.dialog = std::move(form);
        return parts;
    }
    default: {
        auto form = std::make_unique<TForm4>();
        Parts parts{nullptr, form->Label1, form->Button1};
        parts.dialog = std::move(form);
        return parts;
    }
    }
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ApplyTheme(*qApp); }

    void windows_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("labelBox");
        QTest::addColumn<QRect>("buttonBox");
        QTest::newRow("TForm2") << 2 << "Конфигурация" << QSize(266, 187) << "PORT"
                                << QRect(24, 65, 58, 24) << QRect(88, 136, 89, 33);
        QTest::newRow("TForm3") << 3 << "Грешка" << QSize(316, 197) << "НЕ Е НАМЕРЕН ПОРТ"
                                << QRect(48, 65, 220, 24) << QRect(120, 136, 89, 33);
        QTest::newRow("TForm4") << 4 << "Грешка" << QSize(468, 184)
                                << "ГРЕШКА ПРИ ОТВАРЯНЕТО НА ПОРТА" << QRect(32, 49, 399, 24)
                                << QRect(192, 112, 89, 33);
    }

    void windows()
    {
        QFETCH(int, which);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QString, text);
        QFETCH(QRect, labelBox);
        QFETCH(QRect, buttonBox);
        Parts parts = Make(which);
        QDialog &dialog = *parts.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.size(), size);
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType absent :
             {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
            QVERIFY(!flags.testFlag(absent));
        }

        QCOMPARE(parts.label->objectName(), QStringLiteral("Label1"));
        QCOMPARE(parts.label->text(), text);
        // The label keeps its place and designed size, grown only to fit the installed font.
        const QRect shownBox = parts.label->geometry();
        QCOMPARE(shownBox.topLeft(), labelBox.topLeft());
        QVERIFY(shownBox.width() >= labelBox.width() && shownBox.height() >= labelBox.height());
        QVERIFY(dialog.rect().contains(shownBox));
        const QFontInfo labelFont(parts.label->font());
        QCOMPARE(labelFont.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(labelFont.pixelSize(), 21);
        QVERIFY(labelFont.bold());
        // The text must not be cut by its box.
        const QFontMetrics metrics(parts.label->font());
        QVERIFY(metrics.tightBoundingRect(text).width() <= shownBox.width());
        QVERIFY(metrics.height() <= shownBox.height());

        // "ОК" in Cyrillic letters: U+041E U+041A.
        QCOMPARE(parts.button->objectName(), QStringLiteral("Button1"));
        QCOMPARE(parts.button->text(), QString::fromUtf16(u"\u041E\u041A"));
        QCOMPARE(parts.button->geometry(), buttonBox);
        const QFontInfo buttonFont(parts.button->font());
        QCOMPARE(buttonFont.pixelSize(), 21);
        QVERIFY(buttonFont.bold());
        QVERIFY(parts.button->sizeHint().height() <= buttonBox.height());
        QVERIFY(parts.button->sizeHint().width() <= buttonBox.width());

        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(parts.button, Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void portList()
    {
        TForm2 form;
        QCOMPARE(form.ComboBox1->objectName(), QStringLiteral("ComboBox1"));
        QCOMPARE(form.ComboBox1->count(), 1);
        QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(form.ComboBox1->currentIndex(), 0);
        QVERIFY2(!form.ComboBox1->isEditable(), "a port name cannot be typed");
        QCOMPARE(form.ComboBox1->pos(), QPoint(104, 62));
        QCOMPARE(form.ComboBox1->width(), 121);
        const QFontInfo font(form.ComboBox1->font());
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(font.bold());

        // OK opens with the focus; the tab key leads to the list and back.
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ComboBox1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Button1);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
