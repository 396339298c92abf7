// Renders every tab of the main window and each dialog offscreen, under the theme, into
// <build>/screenshots/ for a look by eye.
#include "find_control.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>

namespace {

QString screenshotDir()
{
    return QStringLiteral(CALVENTO_BINARY_DIR "/screenshots");
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private:
    // Writes the widget's picture and reads it back: the file must hold the whole widget.
    static void shoot(QWidget &widget, const QString &file)
    {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QString path = QDir(screenshotDir()).filePath(file);
        QVERIFY2(widget.grab().save(path, "PNG"), qPrintable(path));
        const QImage written(path);
        QCOMPARE(written.size(), widget.size() * written.devicePixelRatio());
        // More than a blank fill: the texts and frames are in it.
        QSet<QRgb> colours;
        for (int y = 0; y < written.height() && colours.size() < 16; y += 3) {
            for (int x = 0; x < written.width(); x += 3) {
                colours.insert(written.pixel(x, y));
            }
        }
        QVERIFY2(colours.size() >= 16, qPrintable(file));
    }

private slots:
    void initTestCase()
    {
        applyTheme(*qApp);
        QVERIFY(QDir().mkpath(screenshotDir()));
    }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("file");
        QTest::newRow("ПЕЧКА") << 0 << "tab1_pechka.png";
        QTest::newRow("ГОРИВО") << 1 << "tab2_gorivo.png";
        QTest::newRow("ТУРБИНА") << 2 << "tab3_turbina.png";
        QTest::newRow("ВЕНТИЛАТОР") << 3 << "tab4_ventilator.png";
        QTest::newRow("ОПЦИИ") << 4 << "tab5_opcii.png";
        QTest::newRow("Лог Файл") << 5 << "tab6_log.png";
    }

    // The window as it stands after start, with the setting labels filled in.
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(QString, file);
        TForm1 form;
        form.UpdateSettingLabels();
        findControl<QTabWidget>(form, "PageControl1")->setCurrentIndex(tab);
        shoot(form, file);
    }

    // Disabled controls under the theme: the heater burning, only STOP and the tuning settings
    // live, with the fuel pump and turbine bars full as after their on-commands.
    void burning()
    {
        TForm1 form;
        form.UpdateSettingLabels();
        form.ShowHeaterMode(2);
        findControl<QProgressBar>(form, "ProgressBar3")->setValue(255);
        findControl<QProgressBar>(form, "ProgressBar5")->setValue(255);
        findControl<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
        shoot(form, QStringLiteral("tab2_gorivo_burning.png"));
        findControl<QTabWidget>(form, "PageControl1")->setCurrentIndex(2);
        shoot(form, QStringLiteral("tab3_turbina_burning.png"));
    }

    void dialogs()
    {
        TForm2 form2;
        shoot(form2, QStringLiteral("dialog_tform2.png"));
        TForm3 form3;
        shoot(form3, QStringLiteral("dialog_tform3.png"));
        TForm4 form4;
        shoot(form4, QStringLiteral("dialog_tform4.png"));
    }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
