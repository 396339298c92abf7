// The window in both languages: every text fits its box, the language changes no geometry,
// enabling or frame, Qt's own texts follow, and the language is chosen as the user said.
// Built twice: once with the fonts the window was drawn for, once (CALVENTO_FALLBACK_FONTS)
// on a font setup that has only DejaVu, as a minimal system without the Liberation fonts.
#include "find_control.h"
#include "heater_window_fixture.h"
#include "settings_summary.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "theme.h"
#include "window_fonts.h"
#include "window_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

namespace {

#ifdef CALVENTO_FALLBACK_FONTS
constexpr bool kFallbackFonts = true;
#else
constexpr bool kFallbackFonts = false;
#endif

// The window's widgets by object name with what the language must not change.
struct Shape
{
    QRect geometry;
    bool enabled;
    bool hidden;
    bool operator==(const Shape &) const = default;
};

// The tab bar is left out: it is as wide as its captions, in any language.
QMap<QString, Shape> shapeOf(const QWidget &root)
{
    QMap<QString, Shape> shapes;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->objectName().isEmpty() && widget->window() == root.window() &&
            widget->objectName() != QStringLiteral("qt_tabwidget_tabbar")) {
            shapes.insert(widget->objectName(),
                          {widget->geometry(), widget->isEnabled(), widget->isHidden()});
        }
    }
    return shapes;
}

int textWidth(const QFontMetrics &metrics, const QString &text)
{
    return qMax(metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).width());
}

// Each text in its own box, measured in the font the widget shows it in.
void verifyFits(QWidget *widget)
{
    widget->ensurePolished();
    const QString name = widget->objectName() + QStringLiteral(" \"") +
                         widget->property("text").toString() + QStringLiteral("\"");
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->wordWrap() || label->text().isEmpty()) {
            return;
        }
        const QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split(u'\n')) {
            QVERIFY2(textWidth(metrics, line) <= label->contentsRect().width(), qPrintable(name));
        }
        QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(name));
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        QVERIFY2(textWidth(QFontMetrics(frame->font()), frame->title()) + 40 <= frame->width(),
                 qPrintable(name));
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
        QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(name));
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        QVERIFY2(tabs->sizeHint().width() <= tabs->parentWidget()->width(), "tab captions");
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            QVERIFY2(textWidth(QFontMetrics(tabs->font()), tabs->tabText(i)) < tab.width(),
                     qPrintable(tabs->tabText(i)));
        }
    }
}

// Every child of the container fits its text and stays inside the container.
void verifyChildren(QWidget *container)
{
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        QVERIFY2(
            container->rect().contains(child->geometry()),
            qPrintable(child->objectName() + QStringLiteral(" leaves ") + container->objectName()));
        verifyFits(child);
    }
}

struct Windows
{
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;

    explicit Windows(const QString &language)
    {
        installWindowLanguage(*qApp, language);
        form = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(form.get());
        form3 = std::make_unique<TForm3>(form.get());
        form4 = std::make_unique<TForm4>();
        form->UpdateSettingLabels();
    }
};

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    void writeSettings(const QByteArray &content)
    {
        QFile file(m_config.filePath(QStringLiteral("Calvento.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        applyTheme(*qApp);
        const QString family = QFontInfo(windowFont(kTextPixels)).family();
        if (kFallbackFonts) {
            QVERIFY2(family.startsWith(QStringLiteral("DejaVu")), qPrintable(family));
        } else {
            QCOMPARE(family, QStringLiteral("Liberation Sans"));
        }
    }

    void cleanup() { installWindowLanguage(*qApp, QStringLiteral("bg")); }

    void render_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // Button1, first tab, menu, Form3, Form4, OK
        QTest::newRow("bg") << "bg" << QStringList{"СТАРТ",
                                                   "ПЕЧКА",
                                                   "Конфигурация",
                                                   "НЕ Е НАМЕРЕН ПОРТ",
                                                   "ГРЕШКА ПРИ ОТВАРЯНЕТО НА ПОРТА",
                                                   "ОК"};
        QTest::newRow("en") << "en" << QStringList{"START",
                                                   "HEATER",
                                                   "Configuration",
                                                   "NO PORT FOUND",
                                                   "ERROR OPENING THE PORT",
                                                   "OK"};
    }

    // Every tab, the status and unit texts the window writes later, and the three dialogs.
    void render()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        Windows w(language);
        TForm1 &form = *w.form;
        auto *pages = findControl<QTabWidget>(form, "PageControl1");
        QCOMPARE(findControl<QPushButton>(form, "Button1")->text(), texts[0]);
        QCOMPARE(pages->tabText(0), texts[1]);
        QCOMPARE(findControl<QAction>(form, "Config1")->text(), texts[2]);
        QCOMPARE(findControl<QLabel>(*w.form3, "Label1")->text(), texts[3]);
        QCOMPARE(findControl<QLabel>(*w.form4, "Label1")->text(), texts[4]);
        QCOMPARE(findControl<QPushButton>(*w.form2, "Button1")->text(), texts[5]);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        verifyFits(pages->tabBar());
        for (int tab = 0; tab < pages->count(); ++tab) {
            pages->setCurrentIndex(tab);
            verifyChildren(pages->widget(tab));
        }
        verifyChildren(findControl<QWidget>(form, "Panel1"));

        // Texts written after the start are fitted when they are painted.
        const QList<std::function<void()>> writers = {
            [&] { form.SetLinkLost(); },
            [&] { form.ShowHeaterMode(1); },
            [&] { form.ShowHeaterMode(4); },
            [&] { form.ShowHeaterMode(255); },
            [&] {
                findControl<UpDown>(form, "UpDown2")->setPosition(95);
                form.UpdateSettingLabels();
            },
        };
        pages->setCurrentWidget(findControl<QWidget>(form, "TabSheet2"));
        for (const auto &write : writers) {
            write();
            form.repaint();
            verifyFits(findControl<QLabel>(form, "LabelPechka"));
            verifyFits(findControl<QLabel>(form, "Label14"));
        }

        for (QDialog *dialog :
             {static_cast<QDialog *>(w.form2.get()), static_cast<QDialog *>(w.form3.get()),
              static_cast<QDialog *>(w.form4.get())}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            verifyChildren(dialog);
            dialog->hide();
        }
    }

    // With the fonts the window was drawn for nothing shrinks; without them the texts that
    // would be cut off get a smaller font and the others keep theirs.
    void fontsShrinkOnlyWhereNeeded()
    {
        Windows w(QStringLiteral("bg"));
        TForm1 &form = *w.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *pages = findControl<QTabWidget>(form, "PageControl1");
        const QWidget *status = findControl<QLabel>(form, "LabelPechka");
        const QWidget *title = findControl<QLabel>(form, "LabelCalvento");
        const QWidget *port = findControl<QLabel>(form, "LabelPort");
        QStringList shrunk;
        for (int tab = 0; tab < pages->count(); ++tab) {
            pages->setCurrentIndex(tab);
            form.repaint(); // labels are fitted again when painted
            for (QWidget *widget : form.findChildren<QWidget *>()) {
                int pixels = 0;
                if (widget->window() != &form) {
                    continue; // the dialogs, which have fonts of their own
                } else if (widget == status) {
                    pixels = kStatusPixels;
                } else if (widget == title) {
                    pixels = kTitlePixels;
                } else if (widget == port) {
                    pixels = kMenuPixels;
                } else if (qobject_cast<QLabel *>(widget) || qobject_cast<QTabBar *>(widget)) {
                    pixels = kTextPixels;
                } else if (qobject_cast<QPushButton *>(widget)) {
                    pixels = kButtonPixels;
                } else {
                    continue;
                }
                QVERIFY2(widget->font().pixelSize() <= pixels, qPrintable(widget->objectName()));
                if (widget->font().pixelSize() < pixels && !shrunk.contains(widget->objectName())) {
                    shrunk << widget->objectName();
                }
            }
        }
        if (kFallbackFonts) {
            // The one the Liberation-less system cut off; the short texts keep their size.
            QVERIFY2(shrunk.contains(QStringLiteral("Button12")), qPrintable(shrunk.join(u' ')));
            for (const char *kept : {"Button1", "Label12", "Label16", "LabelPechka"}) {
                QVERIFY2(!shrunk.contains(QLatin1String(kept)), qPrintable(shrunk.join(u' ')));
            }
        } else {
            QCOMPARE(shrunk, QStringList());
        }
    }

    // The language changes texts only: the same geometry and enabling of the client area, in
    // the start state and after the controls were set for a burning heater, and the same
    // dialogs with their buttons in the same places. (A dialog's label grows to hold a text
    // wider than its designed box; a menu bar is as high as its font's glyphs for the text,
    // which on a font setup without Liberation differ between the two scripts.)
    void sameShapeInBothLanguages()
    {
        Windows bulgarian(QStringLiteral("bg"));
        Windows english(QStringLiteral("en"));
        for (TForm1 *form : {bulgarian.form.get(), english.form.get()}) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
        }
        if (!kFallbackFonts) {
            QCOMPARE(english.form->size(), bulgarian.form->size());
        }
        QCOMPARE(shapeOf(*english.form->centralWidget()),
                 shapeOf(*bulgarian.form->centralWidget()));
        english.form->ShowHeaterMode(2);
        bulgarian.form->ShowHeaterMode(2);
        QCOMPARE(shapeOf(*english.form->centralWidget()),
                 shapeOf(*bulgarian.form->centralWidget()));
        const QList<QPair<QDialog *, QDialog *>> dialogs = {
            {english.form2.get(), bulgarian.form2.get()},
            {english.form3.get(), bulgarian.form3.get()},
            {english.form4.get(), bulgarian.form4.get()}};
        for (const auto &[inEnglish, inBulgarian] : dialogs) {
            QCOMPARE(inEnglish->size(), inBulgarian->size());
            QCOMPARE(inEnglish->findChild<QPushButton *>()->geometry(),
                     inBulgarian->findChild<QPushButton *>()->geometry());
        }
    }

    // The same operator actions send the same frames in either language.
    void sameFramesInBothLanguages()
    {
        QList<QList<int>> frames;
        for (const QString &language : {QStringLiteral("bg"), QStringLiteral("en")}) {
            installWindowLanguage(*qApp, language);
            HeaterWindowFixture w;
            QVERIFY(w.start());
            w.form->SeedLastAccepted();
            QVERIFY(w.link());
            w.control<QPushButton>("Button3")->click();
            w.control<QPushButton>("Button4")->click();
            w.control<UpDown>("UpDown1")->rightArrow()->click();
            w.control<QPushButton>("Button11")->click();
            frames << (w.commands() + w.arguments());
            w.reset();
        }
        QCOMPARE(frames[1], frames[0]);
        QVERIFY(!frames[0].isEmpty());
    }

    void summaryInEnglish()
    {
        Windows w(QStringLiteral("en"));
        w.form->FillSettingsSummary();
        const QStringList expected = {
            "Settings",
            "Fuel Pump Ignition Mode = 70",
            "Fuel Pump Burning Mode 1 = 70",
            "Fuel Pump Burning Mode 2 = 70",
            "Turbine Ignition Mode = 5",
            "Turbine Burning Mode 1 = 5",
            "Turbine Burning Mode 2 = 5",
            "Run Time = 60",
            "CABIN FAN ALWAYS ON",
        };
        const QString summary = findControl<QPlainTextEdit>(*w.form, "Memo1")->toPlainText();
        QCOMPARE(summary.split(u'\n'), expected);
        QCOMPARE(encodeSummary(summary),
                 QByteArray("\xEF\xBB\xBF") + (expected.join("\r\n") + "\r\n").toUtf8());
    }

    void qtTextsFollow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("translated");
        QTest::newRow("bg: Qt's Bulgarian") << "bg" << true;
        QTest::newRow("en: Qt's own") << "en" << false;
    }

    // The save dialog's and message boxes' texts come from Qt's translation.
    void qtTextsFollow()
    {
        QFETCH(QString, language);
        QFETCH(bool, translated);
        installWindowLanguage(*qApp, language);
        for (const auto &[context, text] :
             {std::pair{"QFileDialog", "File &name:"}, std::pair{"QPlatformTheme", "Cancel"}}) {
            const QString shown = QCoreApplication::translate(context, text);
            QCOMPARE(shown != QString::fromLatin1(text), translated);
        }
    }

    void choice_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("nothing: Bulgarian") << QByteArray() << ""
                                            << "bg";
        QTest::newRow("setting") << QByteArray("Language=en\n") << ""
                                 << "en";
        QTest::newRow("setting with a region and case")
            << QByteArray("[General]\nLanguage=EN_gb\n") << ""
            << "en";
        QTest::newRow("command line over setting") << QByteArray("Language=en\n") << "bg"
                                                   << "bg";
        QTest::newRow("command line alone") << QByteArray() << "en-US"
                                            << "en";
        QTest::newRow("unknown: Bulgarian") << QByteArray("Language=de\n") << ""
                                            << "bg";
        QTest::newRow("empty setting") << QByteArray("Language=\n") << ""
                                       << "bg";
    }

    void choice()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, requested);
        QFETCH(QString, chosen);
        writeSettings(settings);
        const QByteArray before = settings;
        if (chosen == QStringLiteral("bg") && settings.contains("de")) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\"de\"")));
        }
        QCOMPARE(installWindowLanguage(*qApp, requested), chosen);
        TForm1 form;
        QCOMPARE(findControl<QPushButton>(form, "Button1")->text(), chosen == QStringLiteral("en")
                                                                        ? QStringLiteral("START")
                                                                        : QStringLiteral("СТАРТ"));
        // The setting is the user's: reading it never writes the file.
        QFile file(m_config.filePath(QStringLiteral("Calvento.conf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        writeSettings(QByteArray());
    }
};

// The fallback build points fontconfig at a font setup of DejaVu alone before anything asks
// for a font.
int main(int argc, char *argv[])
{
#ifdef CALVENTO_FALLBACK_FONTS
    QTemporaryDir fonts;
    const QByteArray config =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
        QFile::encodeName(fonts.path()) + "</cachedir></fontconfig>\n";
    QFile file(fonts.filePath(QStringLiteral("fonts.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        return 2;
    }
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
#endif
    QApplication app(argc, argv);
    TestLanguages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
