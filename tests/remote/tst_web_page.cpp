/*
 * Checks the web page of calvento-cli serve end to end in a real headless Chromium. Browser starts
 * Chromium with a throwaway profile, reads the DevTools port it wrote there, then asks DevTools
 * over plain HTTP for the first page's WebSocket address. DevTools sends numbered commands over
 * that socket and waits for the answer that carries the same id. The test starts a ServeWorld,
 * opens the page with the token at phone size and checks text, style, storage, the two-tap START,
 * the chart and the CSV download. It then saves one phone and one desktop screenshot to the test
 * output folder.
 */
#include "serve_world.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <map>

// The page of calvento-cli serve in a real browser: headless Chromium driven through its
// DevTools protocol over a WebSocket. It opens the page with the token at phone width, waits
// for the mode, presses START as a finger would and checks that the heater got the start
// command; the screenshots stay in the build folder to be looked at.
namespace {

// The test is skipped when nothing exists at this path.
const QString kChromium = QStringLiteral("/usr/bin/chromium");

// One DevTools connection to a page: commands by id, answers matched to them.
class DevTools : public QObject
{
public:
    bool open(const QUrl &url)
    {
        // The handler is connected before the socket opens so that no early answer is lost. Only
        // messages with an id are kept, filed under that id; event messages carry none and are
        // dropped.
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id"))) {
                m_answers[message.value(QStringLiteral("id")).toInt()] = message;
            }
        });
        m_socket.open(url);
        // qWaitFor runs the event loop while it waits, which is what lets the socket connect at
        // all. It gives up after 10 s.
        const bool connected = QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
        if (!connected) {
            qWarning() << "DevTools:" << url << m_socket.errorString();
        }
        return connected;
    }

    // The command's result; an empty object when it failed or timed out.
    QJsonObject call(const QString &method, const QJsonObject &params = {})
    {
        // Ids start at 1 and rise by one for each command, so every answer is matched to the call
        // waiting for it even if answers arrive out of order.
        const int id = ++m_lastId;
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                        {QStringLiteral("method"), method},
                                                        {QStringLiteral("params"), params}})
                                  .toJson(QJsonDocument::Compact)));
        // The event loop runs during the wait, so the handler in open() can file the answer.
        // Without one in 15 s the caller gets an empty object.
        if (!QTest::qWaitFor([&] { return m_answers.count(id) > 0; }, 15000)) {
            qWarning() << method << "got no answer";
            return {};
        }
        // Answers stay in the map after use. An error answer is only logged; its missing result
        // part then reads as an empty object.
        const QJsonObject answer = m_answers[id];
        if (answer.contains(QStringLiteral("error"))) {
            qWarning() << method << answer.value(QStringLiteral("error"));
        }
        return answer.value(QStringLiteral("result")).toObject();
    }

    QJsonValue evaluate(const QString &expression)
    {
        // returnByValue makes Chromium send the value itself rather than a handle to a remote
        // object, so it sits at result.value. An expression that throws gives no usable value,
        // which reads as an undefined QJsonValue.
        return call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                         {QStringLiteral("returnByValue"), true}})
            .value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    }

    void phone()
    {
        // Phone size: 390 by 844 CSS pixels at device scale 2, with mobile emulation on.
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), 390},
              {QStringLiteral("height"), 844},
              {QStringLiteral("deviceScaleFactor"), 2},
              {QStringLiteral("mobile"), true}});
    }

    void desktop()
    {
        // Desktop size: 1280 by 900 at scale 1, with mobile emulation off.
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), 1280},
              {QStringLiteral("height"), 900},
              {QStringLiteral("deviceScaleFactor"), 1},
              {QStringLiteral("mobile"), false}});
    }

    // A press and release at the middle of the element, as a tap.
    bool click(const QString &elementId)
    {
        // The centre is computed inside the page and sent back as a JSON string, because evaluate
        // hands back a plain value. A button at x 20 with width 100 gives x 70. A missing element
        // makes the script throw; the value is then no string, toString gives an empty string and
        // the parsed object is empty.
        const QJsonObject box =
            QJsonDocument::fromJson(
                evaluate(QStringLiteral("(() => { const r = document.getElementById('%1')"
                                        ".getBoundingClientRect(); return JSON.stringify({x: "
                                        "r.x + r.width / 2, y: r.y + r.height / 2}); })()")
                             .arg(elementId))
                    .toString()
                    .toUtf8())
                .object();
        if (box.isEmpty()) {
            return false;
        }
        // A left press and then a release at the same point, with click count 1, reach the page as
        // a pointer click and not as a click() call from script.
        for (const char *type : {"mousePressed", "mouseReleased"}) {
            call(QStringLiteral("Input.dispatchMouseEvent"),
                 {{QStringLiteral("type"), QLatin1String(type)},
                  {QStringLiteral("x"), box.value(QStringLiteral("x"))},
                  {QStringLiteral("y"), box.value(QStringLiteral("y"))},
                  {QStringLiteral("button"), QStringLiteral("left")},
                  {QStringLiteral("clickCount"), 1}});
        }
        // True means only that the element was found; the answers to the input events are not
        // checked.
        return true;
    }

    // The whole page, beyond the screen's height, as PNG.
    QByteArray screenshot()
    {
        // cssContentSize is the size of the whole content, so the clip below covers the full page
        // even when it is taller than the emulated screen.
        const QJsonObject size = call(QStringLiteral("Page.getLayoutMetrics"))
                                     .value(QStringLiteral("cssContentSize"))
                                     .toObject();
        const QJsonObject clip{{QStringLiteral("x"), 0},
                               {QStringLiteral("y"), 0},
                               {QStringLiteral("width"), size.value(QStringLiteral("width"))},
                               {QStringLiteral("height"), size.value(QStringLiteral("height"))},
                               {QStringLiteral("scale"), 1}};
        const QString data = call(QStringLiteral("Page.captureScreenshot"),
                                  {{QStringLiteral("format"), QStringLiteral("png")},
                                   {QStringLiteral("captureBeyondViewport"), true},
                                   {QStringLiteral("clip"), clip}})
                                 .value(QStringLiteral("data"))
                                 .toString();
        // Chromium sends the PNG base64-encoded. A failed capture gives an empty string, and so an
        // empty array.
        return QByteArray::fromBase64(data.toLatin1());
    }

private:
    QWebSocket m_socket;
    // The id of the last command sent; 0 before the first.
    int m_lastId = 0;
    // Every answer received so far, by id; entries are never removed.
    std::map<int, QJsonObject> m_answers;
};

// Headless Chromium with a fresh profile, its DevTools on a port of its own choosing.
class Browser
{
public:
    ~Browser()
    {
        // terminate() sends SIGTERM; after 5 s without an exit the process is killed. m_process is
        // declared after m_profile, so it is destroyed first and the profile folder is removed
        // only once Chromium has ended.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    // The WebSocket address of the browser's first page; empty when it did not start.
    QUrl start(const QString &language)
    {
        // Chromium's stderr goes into the profile and is deleted with it.
        m_process.setStandardErrorFile(m_profile.filePath(QStringLiteral("chromium.log")));
        // Port 0 lets Chromium pick a free port and write it to DevToolsActivePort in the profile.
        // The language flags set the page's language; the test passes "bg".
        m_process.start(
            kChromium,
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
             QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
             QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
             QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--lang=") + language,
             QStringLiteral("--accept-lang=") + language,
             QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("about:blank")});
        QFile activePort(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
        // Waits up to 20 s for the file to exist and hold something; a file that is still empty is
        // not read.
        if (!QTest::qWaitFor([&] { return activePort.exists() && activePort.size() > 0; }, 20000) ||
            !activePort.open(QIODevice::ReadOnly)) {
            return {};
        }
        // The port is on the first line; the rest of the file is not used.
        const quint16 port = quint16(activePort.readLine().trimmed().toUInt());
        HttpAnswer list;
        // Repeats the /json/list request for up to 10 s until it gets a 200. The outcome is not
        // checked, because a failed list leaves an empty body and so leads to the empty URL below.
        [[maybe_unused]] const bool listed = QTest::qWaitFor(
            [&] {
                // DevTools names its WebSocket addresses after the Host header.
                list = httpExchange(
                    port, "GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                              "\r\nConnection: close\r\n\r\n");
                return list.status == 200;
            },
            10000);
        // Only the first target of type "page" is used.
        for (const QJsonValue &target : QJsonDocument::fromJson(list.body).array()) {
            if (target[QStringLiteral("type")].toString() == QLatin1String("page")) {
                return QUrl(target[QStringLiteral("webSocketDebuggerUrl")].toString());
            }
        }
        return {};
    }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
};

QString outputPath(const QString &name)
{
    // The screenshots are written under REMOTE_TEST_OUTPUT_DIR, so they outlast the run.
    return QDir(QStringLiteral(REMOTE_TEST_OUTPUT_DIR)).filePath(name);
}

} // namespace

class TestWebPage : public QObject
{
    Q_OBJECT

private slots:
    void startFromAPhone()
    {
        if (!QFile::exists(kChromium)) {
            QSKIP("Chromium is not installed at /usr/bin/chromium (scripts/setup.sh --test)");
        }
        ServeWorld world;
        QVERIFY(world.start());
        // The link must be up first, so the page can show the heater's mode on its first status.
        QVERIFY(world.waitLinked(true));
        Browser browser;
        // Bulgarian, which is what the Cyrillic strings below expect.
        const QUrl page = browser.start(QStringLiteral("bg"));
        QVERIFY2(page.isValid(), "Chromium did not offer its DevTools");
        DevTools tools;
        QVERIFY(tools.open(page));
        tools.call(QStringLiteral("Page.enable"));
        tools.phone();
        // The token travels in the query string; the checks below show the page moves it out of
        // the address.
        tools.call(QStringLiteral("Page.navigate"),
                   {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/?token=%2")
                                                .arg(world.port)
                                                .arg(QString::fromLatin1(world.token))}});

        const QString modeText = QStringLiteral("document.getElementById('mode').textContent");
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Waits for the page's first rendered status: heater mode 0, stopped, in
                // Bulgarian.
                return tools.evaluate(modeText).toString() == QStringLiteral("ПЕЧКА РЕЖИМ 0 СТОП");
            },
            15000));
        // The token left the address bar and lives in the tab's session storage only.
        QVERIFY(!tools.evaluate(QStringLiteral("location.href"))
                     .toString()
                     .contains(QStringLiteral("token")));
        QCOMPARE(
            tools.evaluate(QStringLiteral("sessionStorage.getItem('calvento-token')")).toString(),
            QString::fromLatin1(world.token));
        QCOMPARE(tools.evaluate(QStringLiteral("document.cookie")).toString(), QString());
        // The settings arrive in the form.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // 60 is the fuel_ignition value a fresh virtual heater holds.
                return tools
                           .evaluate(QStringLiteral(
                               "document.querySelector('[name=fuel_ignition]').value"))
                           .toString() == QStringLiteral("60");
            },
            10000));

        // The style came through the page's Content-Security-Policy: START is green.
        QCOMPARE(tools
                     .evaluate(QStringLiteral(
                         "getComputedStyle(document.getElementById('start')).backgroundColor"))
                     .toString(),
                 QStringLiteral("rgb(28, 124, 58)"));

        // Which heater, and when it was last read.
        const QString heaterLine =
            tools.evaluate(QStringLiteral("document.getElementById('heater').textContent"))
                .toString();
        QVERIFY2(heaterLine.contains(world.heater->devicePath()), qPrintable(heaterLine));
        // Static, so the pattern is built once. The last reading must read as HH:MM:SS.
        static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(clock
                    .match(tools
                               .evaluate(QStringLiteral(
                                   "document.getElementById('last-reading').textContent"))
                               .toString())
                    .hasMatch());

        // START takes a second tap: the first only asks, and cancelling sends nothing.
        const QString startText = QStringLiteral("document.getElementById('start').textContent");
        // The commands received before this point are the baseline, so only later commands count
        // in the checks below.
        const QList<int> before = world.heater->receivedCommands();
        QCOMPARE(tools.evaluate(startText).toString(), QStringLiteral("СТАРТ"));
        QVERIFY(tools.click(QStringLiteral("start")));
        // The first tap only turns the button into a confirmation prompt.
        QCOMPARE(tools.evaluate(startText).toString(), QStringLiteral("ПОТВЪРДИ СТАРТ"));
        QVERIFY(tools.click(QStringLiteral("cancel-start")));
        QCOMPARE(tools.evaluate(startText).toString(), QStringLiteral("СТАРТ"));
        QVERIFY(tools.click(QStringLiteral("start")));
        // Gives a command that should not have been sent 1.5 s to reach the heater before its
        // absence is checked.
        QTest::qWait(1500);
        QVERIFY(!world.heater->receivedCommands().mid(before.size()).contains(48));
        // This tap confirms, so command 48 must now reach the heater.
        QVERIFY(tools.click(QStringLiteral("start")));
        QVERIFY(QTest::qWaitFor(
            [&] { return world.heater->receivedCommands().mid(before.size()).contains(48); },
            10000));
        // Ignition, or already burning: the page follows the heater.
        static const QRegularExpression running(QStringLiteral("^ПЕЧКА РЕЖИМ [123] "));
        // Modes 1 to 3 are accepted, since the heater may already have left ignition by the time
        // the page is read.
        QVERIFY(QTest::qWaitFor(
            [&] { return running.match(tools.evaluate(modeText).toString()).hasMatch(); }, 10000));
        // The server's log names the origin of the start.
        QVERIFY(world.log().contains("start from http 127.0.0.1"));

        // Let the chart gather a few polls before the pictures are taken.
        QTest::qWait(3000);
        // A few minutes of data fit the shortest range, which is chosen by itself; the chart
        // is told in words as well.
        QCOMPARE(tools
                     .evaluate(QStringLiteral("document.querySelector('.ranges "
                                              "[aria-pressed=true]').dataset.minutes"))
                     .toString(),
                 QStringLiteral("5"));
        const QString chartText =
            tools.evaluate(QStringLiteral("document.getElementById('chart-text').textContent"))
                .toString();
        // The chart's text must carry the voltage, the housing temperature and the mode.
        QVERIFY2(chartText.contains(QStringLiteral("13.35 V")) &&
                     chartText.contains(QStringLiteral("25 °C")) &&
                     chartText.contains(QStringLiteral("ПЕЧКА РЕЖИМ")),
                 qPrintable(chartText));

        // The history as a CSV file, downloaded as a phone would.
        QTemporaryDir downloads;
        // Downloads go into the temporary folder, where the test can look for the file.
        tools.call(QStringLiteral("Page.setDownloadBehavior"),
                   {{QStringLiteral("behavior"), QStringLiteral("allow")},
                    {QStringLiteral("downloadPath"), downloads.path()}});
        QVERIFY(tools.click(QStringLiteral("csv")));
        QStringList files;
        QVERIFY(QTest::qWaitFor(
            [&] {
                files = QDir(downloads.path()).entryList({QStringLiteral("*.csv")}, QDir::Files);
                return !files.isEmpty();
            },
            10000));
        QFile csv(QDir(downloads.path()).filePath(files.constFirst()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The rows end in CRLF, so splitting on '\n' leaves a '\r' at the end of each row. The
        // empty piece after the last newline also counts in rows.size().
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.constFirst(), QByteArray("time,linked,mode,voltage_v,housing_c\r"));
        // One row a poll, among them the heater stopped and linked.
        QVERIFY(rows.size() > 4);
        // At least one row must show the heater linked and stopped, with the readings from before
        // the start.
        QVERIFY(std::any_of(rows.begin(), rows.end(),
                            [](const QByteArray &row) { return row.endsWith(",1,0,13.35,25\r"); }));
        const QByteArray phone = tools.screenshot();
        // Only the PNG signature is checked.
        QVERIFY(phone.startsWith("\x89PNG"));
        QFile phoneFile(outputPath(QStringLiteral("phone.png")));
        QVERIFY(phoneFile.open(QIODevice::WriteOnly) && phoneFile.write(phone) == phone.size());

        // The other language, by the toggle; then the desktop layout.
        QVERIFY(tools.click(QStringLiteral("language")));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return tools.evaluate(modeText).toString().startsWith(
                    QStringLiteral("HEATER MODE"));
            },
            5000));
        tools.desktop();
        // Half a second for the page to lay itself out at desktop size before the capture.
        QTest::qWait(500);
        const QByteArray desktop = tools.screenshot();
        QFile desktopFile(outputPath(QStringLiteral("desktop.png")));
        QVERIFY(desktopFile.open(QIODevice::WriteOnly) &&
                desktopFile.write(desktop) == desktop.size());
    }
};

QTEST_GUILESS_MAIN(TestWebPage)
#include "tst_web_page.moc"
