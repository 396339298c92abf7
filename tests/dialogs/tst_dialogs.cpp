/*
 * Checks the three dialogs built on their own, without the main window. For each one it checks the
 * caption, the fixed size, a title bar with no buttons, where the label and OK sit and what font
 * they use, and that OK accepts the dialog. It then checks that a long device path is wrapped or
 * elided to fit, that Escape never closes a dialog while reject() from code does, and how the
 * configuration dialog's port list shows, takes focus and reports a choice. Parts bundles a dialog
 * with the controls found in it by designer name. The theme is applied once before any dialog is
 * built, because the font checks depend on it.
 */
#include "find_control.h"
#include "port_diagnosis.h"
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
#include <QTimer>
#include <memory>

namespace {

// A dialog together with the controls the checks read. The three pointers are into controls found
// inside the dialog, so they are used only while dialog is alive.
struct Parts
{
    std::unique_ptr<QDialog> dialog;
    QLabel *label;
    QPushButton *button;
    QLabel *note; // DeviceLabel of TForm2, HintLabel of the error dialogs
};

// Maps the row number to a dialog type: 2 and 3 give their own forms, and any other number falls
// through to TForm4.
std::unique_ptr<QDialog> makeDialog(int which)
{
    switch (which) {
    case 2:
        return std::make_unique<TForm2>();
    case 3:
        return std::make_unique<TForm3>();
    default:
        return std::make_unique<TForm4>();
    }
}

Parts makeParts(int which)
{
    // The controls are looked up while the local pointer still holds the dialog, and only then is
    // the dialog moved into Parts. Moving a unique_ptr leaves the object where it is, so the
    // pointers found here stay valid. TForm2 shows its note in DeviceLabel and the error dialogs
    // show theirs in HintLabel.
    std::unique_ptr<QDialog> dialog = makeDialog(which);
    const char *note = which == 2 ? "DeviceLabel" : "HintLabel";
    Parts parts{nullptr, findControl<QLabel>(*dialog, "Label1"),
                findControl<QPushButton>(*dialog, "Button1"), findControl<QLabel>(*dialog, note)};
    parts.dialog = std::move(dialog);
    return parts;
}

// A path long enough to overrun a note label. Its stem and its "-port0" end are what
// longDevicePath looks for when the path has to be shortened.
const QString kById =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");

// The longest notes the error dialogs get: a by-id path refused for its group, and one held
// by a stale lock of another user.
QString longNote(bool staleLock)
{
    // A permission refusal on the long path: it exists as a character device, has group dialout
    // and mode 0660, and is not accessible. The stale-lock variant adds a lock whose process no
    // longer runs, owned by root. diagnosePortOpen turns these facts into the multi-line text the
    // error dialogs show.
    PortOpenFacts facts;
    facts.device = kById;
    facts.systemReason = QStringLiteral("Permission error while locking the device");
    facts.exists = true;
    facts.isCharDevice = true;
    facts.group = QStringLiteral("dialout");
    facts.mode = 0660;
    facts.accessible = false;
    if (staleLock) {
        facts.lock = PortHolder{31000, QStringLiteral("calvento"), false,
                                QStringLiteral("/var/lock/LCK..ttyUSB0"), QStringLiteral("root")};
    }
    return diagnosePortOpen(facts).text();
}

void setNote(int which, QDialog &dialog, const QString &text)
{
    // TForm2 ignores text and is given kById itself with a device description, while the error
    // dialogs take the diagnosis text as their hint. The static_casts are right only because
    // `which` is the same number that was given to makeDialog.
    if (which == 2) {
        static_cast<TForm2 &>(dialog).showDevice(kById, QStringLiteral("FT232R USB UART"));
    } else if (which == 3) {
        static_cast<TForm3 &>(dialog).setHint(text);
    } else {
        static_cast<TForm4 &>(dialog).setHint(text);
    }
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(*qApp); }

    void windows_data()
    {
        // Designed values for each dialog: the caption, the fixed window size, the label text, and
        // the boxes of the label and the OK button in dialog coordinates. The label box is a lower
        // bound on size: windows() lets the label grow with the installed font but not move.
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
        Parts parts = makeParts(which);
        QDialog &dialog = *parts.dialog;
        // The dialog is shown and exposed first, so every geometry checked below is the one the
        // window really has on screen.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), caption);
        // A size equal to both the minimum and the maximum means the dialog cannot be resized.
        QCOMPARE(dialog.size(), size);
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        const Qt::WindowFlags flags = dialog.windowFlags();
        // CustomizeWindowHint with only the title hint gives a bare title bar. The loop checks
        // that none of the buttons that could close, shrink or grow the window is requested, so OK
        // stays the operator's only way out.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType absent :
             {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
            QVERIFY(!flags.testFlag(absent));
        }

        QCOMPARE(parts.label->text(), text);
        // The label keeps its place and designed size, grown only to fit the installed font.
        const QRect shownBox = parts.label->geometry();
        QCOMPARE(shownBox.topLeft(), labelBox.topLeft());
        QVERIFY(shownBox.width() >= labelBox.width() && shownBox.height() >= labelBox.height());
        QVERIFY(dialog.rect().contains(shownBox));
        // QFontInfo reports the font actually matched on this system, not the one requested, so a
        // missing font family fails here instead of passing on the request alone.
        const QFontInfo labelFont(parts.label->font());
        QCOMPARE(labelFont.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(labelFont.pixelSize(), 21);
        QVERIFY(labelFont.bold());
        // The text must not be cut by its box.
        const QFontMetrics metrics(parts.label->font());
        // tightBoundingRect measures the inked glyphs, so this checks that the visible text, not
        // its advance, fits the label's width.
        QVERIFY(metrics.tightBoundingRect(text).width() <= shownBox.width());
        QVERIFY(metrics.height() <= shownBox.height());

        // "ОК" in Cyrillic letters: U+041E U+041A.
        QCOMPARE(parts.button->text(), QString::fromUtf16(u"\u041E\u041A"));
        // The button keeps its designed box exactly and, unlike the label, may not grow, so its
        // size hint at the themed font has to fit inside that box.
        QCOMPARE(parts.button->geometry(), buttonBox);
        const QFontInfo buttonFont(parts.button->font());
        QCOMPARE(buttonFont.pixelSize(), 21);
        QVERIFY(buttonFont.bold());
        QVERIFY(parts.button->sizeHint().height() <= buttonBox.height());
        QVERIFY(parts.button->sizeHint().width() <= buttonBox.width());

        // The spy is attached before the click, so the single accepted signal it counts can only
        // come from this click.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(parts.button, Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A long device path never runs past the edge: each line of the note fits its label,
    // the label fits the dialog below OK, the fix line is shown whole, and the part above
    // keeps its designed places.
    void longDevicePath_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("staleLock");
        QTest::newRow("TForm2, device line") << 2 << false;
        QTest::newRow("TForm3, group hint") << 3 << false;
        QTest::newRow("TForm3, stale lock") << 3 << true;
        QTest::newRow("TForm4, group hint") << 4 << false;
        QTest::newRow("TForm4, stale lock") << 4 << true;
    }

    void longDevicePath()
    {
        QFETCH(int, which);
        QFETCH(bool, staleLock);
        Parts parts = makeParts(which);
        QDialog &dialog = *parts.dialog;
        // The designed size and the two boxes are read before the note is set and before the
        // dialog is shown, so any move or resize the note causes is caught.
        const QSize designed = dialog.size();
        const QRect buttonBox = parts.button->geometry();
        const QRect labelBox = parts.label->geometry();
        const QString text = longNote(staleLock);
        setNote(which, dialog, text);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The part above the note stays put: the button and label keep their boxes and the width
        // is unchanged. Minimum equal to maximum keeps the dialog unresizable even when its height
        // changes.
        QCOMPARE(parts.button->geometry(), buttonBox);
        QCOMPARE(parts.label->geometry(), labelBox);
        QCOMPARE(dialog.width(), designed.width());
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QLabel &note = *parts.note;
        QVERIFY(note.isVisible());
        QVERIFY(dialog.rect().contains(note.geometry()));
        QVERIFY(!note.geometry().intersects(buttonBox));

        // The room is the note's contents rect. Measuring with word wrap in a box 10000 pixels
        // tall gives the height the text needs with no height limit, and that must fit the room
        // both across and down.
        const QRect room = note.contentsRect();
        const QFontMetrics metrics(note.font());
        const QRect needed = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                  Qt::TextWordWrap, note.text());
        QVERIFY2(needed.width() <= room.width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(needed.width()).arg(room.width())));
        QVERIFY2(needed.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(room.height())));
        // The path is whole where it fits; elsewhere elided in its middle, its stem and its
        // distinctive end shown and the whole of it in the tooltip.
        if (metrics.horizontalAdvance(kById) <= room.width()) {
            QVERIFY(note.text().contains(kById));
        } else {
            QVERIFY(note.text().contains(QStringLiteral("/dev/serial/by-id/")));
            QVERIFY(note.text().contains(QStringLiteral("-port0")));
            QVERIFY(note.text().contains(QChar(0x2026)));
            QVERIFY(note.toolTip().contains(kById));
        }
        // The error dialogs end their note with the last line of the diagnosis, the fix line, and
        // grow taller to hold it. The configuration dialog shows only the device line and keeps
        // its designed size.
        if (which != 2) {
            QVERIFY(note.text().endsWith(text.section(u'\n', -1)));
            QVERIFY(dialog.height() > designed.height());
        } else {
            QCOMPARE(dialog.size(), designed);
        }
    }

    // Each dialog waits for its OK: Escape leaves it open, and reject() from code (the answer
    // to a stop signal) still closes it.
    void escapeKeepsTheDialogOpen_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("TForm2") << 2;
        QTest::newRow("TForm3") << 3;
        QTest::newRow("TForm4") << 4;
    }

    void escapeKeepsTheDialogOpen()
    {
        QFETCH(int, which);
        Parts parts = makeParts(which);
        QDialog &dialog = *parts.dialog;
        bool openAfterEscape = false;
        // singleShot(0) with the dialog as context fires inside exec()'s own event loop, once the
        // dialog is up. Escape goes both to the focused control and to the dialog itself, since
        // either one could handle it. Visibility is recorded before reject(), so an Escape that
        // had closed the dialog would leave openAfterEscape false.
        QTimer::singleShot(0, &dialog, [&] {
            QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            dialog.reject();
        });
        const int result = dialog.exec();
        QVERIFY(openAfterEscape);
        // reject() from code ends exec() with Rejected and hides the dialog.
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void portList()
    {
        // A fresh TForm2, given no list through setPorts, offers only COM1, and COM1 is selected.
        TForm2 form;
        QComboBox *box = findControl<QComboBox>(form, "ComboBox1");
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY2(!box->isEditable(), "a port name cannot be typed");
        QCOMPARE(box->pos(), QPoint(104, 62));
        QCOMPARE(box->width(), 121);
        const QFontInfo font(box->font());
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(font.bold());

        // OK opens with the focus; the tab key leads to the list and back.
        form.show();
        // The window is made active before the focus checks, because QApplication::focusWidget
        // reports the focus of the active window.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QPushButton *ok = findControl<QPushButton>(form, "Button1");
        QCOMPARE(QApplication::focusWidget(), ok);
        // Two Tab presses come back to OK, so OK and the list are the only two stops in the focus
        // chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
    }

    // The dialog shows the window's list and selection without telling them back, which
    // would loop; what the operator picks is told, with its entry.
    void portChoice()
    {
        TForm2 form;
        QComboBox *box = findControl<QComboBox>(form, "ComboBox1");
        QSignalSpy chosen(&form, &TForm2::portChosen);
        // setPorts selects the first entry of the new list.
        form.setPorts({"COM3", "COM12", "COM40"});
        QCOMPARE(form.currentPort(), QStringLiteral("COM3"));
        // selectPort matches a name regardless of case, and currentPort then gives the list's own
        // spelling. An unknown name such as COM99 leaves the selection unchanged.
        form.selectPort(QStringLiteral("com12"));
        QCOMPARE(form.currentPort(), QStringLiteral("COM12"));
        form.selectPort(QStringLiteral("COM99"));
        QCOMPARE(form.currentPort(), QStringLiteral("COM12"));
        // None of these calls from code emits portChosen.
        QCOMPARE(chosen.count(), 0);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Down on the list moves from COM12 to COM40 as the operator would, and that emits
        // portChosen once, carrying the new name.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(form.currentPort(), QStringLiteral("COM40"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("COM40"));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
