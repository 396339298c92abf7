#pragma once

#include "command_exchange.h"
#include "heater_poll.h"
#include "heater_settings.h"
#include "picture.h"
#include "port_status.h"
#include "port_table.h"
#include "port_unit.h"
#include "up_down.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class TForm2;
class TForm3;
class TForm4;

// The main window. Its controls keep their designer names (Button3, Label17, UpDown7), as
// members and as object names, and are private: the routines that drive the heater reach them
// as members; tests, the soak and the benchmarks find them by object name. They are listed
// below, tab by tab, each with a gloss of what it is, so that a newcomer finds a control by
// grepping for the name the heater's documentation uses.
// Names: PascalCase for what carries a designer or system name, camelCase for everything
// else. The window owns the serial port and the command exchange, the link-state flags and
// the supervision and blink timers.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // The three dialogs are created after the main window; they are attached once they exist.
    void AttachDialogs(TForm2 *configDialog, TForm3 *noPortDialog, TForm4 *openFailedDialog);

    // --- The heater link ---------------------------------------------------------------
    PortUnit &portUnit() { return m_portUnit; }
    CommandExchange &exchange() { return m_exchange; }
    bool PortOpen() const { return m_portUnit.PortOpen(); }
    bool ExecuteCommand(std::uint8_t command, std::uint8_t argument)
    {
        return m_exchange.ExecuteCommand(command, argument);
    }

    // --- Link state (read-only outside the window; tests set it through the hooks) -------
    // The heater has answered and the link is up; every operator command needs it.
    bool isConnected() const { return Connected; }
    // START was pressed; while true the flame blinks with the title.
    bool isHeaterRunning() const { return HeaterRunning; }
    // Which status value the next linked tick polls: 0 mode, 1 voltage, 2 temperature.
    int nextPollPhase() const { return m_poll.phase(); }
    // The value a setting row goes back to when the heater does not confirm a change; rows
    // in the order of SettingRows().
    int rollbackValue(std::size_t row) const { return LastAccepted.at(row); }

    // Test hooks: put the window into a state without going through the heater.
    void setConnectedForTest(bool linked) { Connected = linked; }
    void setHeaterRunningForTest(bool running) { HeaterRunning = running; }
    void setPollPhaseForTest(int phase) { m_poll.setPhase(phase); }
    // What saving the summary asks and tells the user; empty functions restore the dialogs.
    // replaceFile answers whether a file that the forced .txt name would replace may go.
    void setSaveHooksForTest(
        std::function<QString()> chooseFile, std::function<void(const QString &)> showError,
        std::function<bool(const QString &, const QString &)> replaceFile = nullptr);

    // --- Life cycle ----------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose();

    // --- Ports ---------------------------------------------------------------------------
    void FindPorts();
    void ProbeComPort(int n);
    bool LoadPortSetting();
    void SavePortSetting();
    void Config1Click();
    // A port ("COMn") to open at start in place of the remembered one; empty: the remembered.
    void setRequestedPort(const QString &entry) { m_requestedPort = entry; }
    // Test hook: the port list as a search would leave it, the first entry selected.
    void setPortListForTest(const QStringList &entries) { showPortList(entries); }
    // What the status bar says of the port in use.
    const PortStatus &portStatus() const { return m_portStatus; }

    // The setting rows in the order of the heater's settings table: UpDown1, UpDown4, UpDown5,
    // UpDown7, UpDown3, UpDown6, UpDown2.
    struct SettingRow
    {
        UpDown *upDown;
        const HeaterSetting *setting;
    };
    std::array<SettingRow, kSettingCount> SettingRows() const;
    // Takes every row's current position as its accepted value.
    void SeedLastAccepted();
    void WriteAllSettings();
    void ReadAllSettings();

    // --- Supervision and polling ---------------------------------------------------------
    void Timer1Timer();

public slots:
    // --- Operator commands: each runs when its control is used ---------------------------
    void Button1Click();      // START
    void Button2Click();      // STOP
    void Button3Click();      // glow plug on
    void Button4Click();      // glow plug off
    void Button7Click();      // turbine on
    void Button8Click();      // turbine off
    void Button9Click();      // water pump off (hidden)
    void Button10Click();     // water pump on (hidden)
    void Button11Click();     // store the settings in the heater
    void Button12Click();     // restore the factory settings
    void Button13Click();     // cabin fan on
    void Button14Click();     // cabin fan off
    void Button15Click();     // fuel pump off
    void Button16Click();     // fuel pump on
    void UpDown1Click();      // fuel pump, ignition rate stepped
    void UpDown2Click();      // run time stepped
    void UpDown3Click();      // turbine, burning 1 level stepped
    void UpDown4Click();      // fuel pump, burning 1 rate stepped
    void UpDown5Click();      // fuel pump, burning 2 rate stepped
    void UpDown6Click();      // turbine, burning 2 level stepped
    void UpDown7Click();      // turbine, ignition level stepped
    void RadioButton1Click(); // cabin fan mode "above 50 degrees" selected
    void RadioButton2Click(); // cabin fan mode "always" selected

public:
    // --- The settings summary and its file -----------------------------------------------
    void FillSettingsSummary();
    void TabSheet4Show();
    void Image2Click();
    // Writes the summary into the file; returns the error to show, empty on success.
    QString SaveSummary(const QString &fileName);

    // --- Control groups ------------------------------------------------------------------
    void EnableAllControls();
    void DisableAllControls();
    void EnableTuningControls();

    // --- Link display --------------------------------------------------------------------
    void SetLinkLost();
    void SetLinkUp();
    void Timer3Timer();

    // --- Readouts ------------------------------------------------------------------------
    void ShowHeaterMode(std::uint8_t mode);
    void ShowSupplyVoltage(std::uint8_t raw);
    void ShowHousingTemperature(std::uint8_t value);
    void UpdateSettingLabels();

private:
    // The timers and the controls, part by part of the window. The window's own routines drive
    // them through these members; tests, the soak and the benchmarks find them by object name,
    // which is the designer name (TabSheetFuel's is "ГОРИВО").

    // --- Timers --------------------------------------------------------------------------
    QTimer Timer1{this}; // polling and link supervision, 1000 ms
    QTimer Timer3{this}; // title and flame blink, 333 ms

    // --- Frame of the window -------------------------------------------------------------
    QAction *Config1 = nullptr;         // menu item "Конфигурация": the port dialog
    QTabWidget *PageControl1 = nullptr; // the six tabs
    QWidget *TabSheet1 = nullptr;       // tab "ПЕЧКА": heater, glow plug
    QWidget *TabSheetFuel = nullptr; // tab "ГОРИВО": fuel pump (designer name "ГОРИВО")
    QWidget *TabSheet3 = nullptr;    // tab "ТУРБИНА": turbine
    QWidget *TabSheet5 = nullptr;    // tab "ВЕНТИЛАТОР": cabin fan
    QWidget *TabSheet2 = nullptr;    // tab "ОПЦИИ": run time
    QWidget *TabSheet4 = nullptr;    // tab "Лог Файл": settings summary

    // --- Bottom panel, under every tab ---------------------------------------------------
    QWidget *Panel1 = nullptr;       // the panel itself
    QLabel *LabelPechka = nullptr;   // status line: link state or heater mode
    QPushButton *Button11 = nullptr; // store the settings in the heater
    QPushButton *Button12 = nullptr; // restore the factory settings

    // --- Status bar, under everything ----------------------------------------------------
    QStatusBar *StatusBar1 = nullptr; // the bar itself
    QLabel *LabelPort = nullptr;      // the port in use and its device, or why there is none

    // --- Tab "ПЕЧКА" (heater) ------------------------------------------------------------
    QLabel *Label1 = nullptr;             // caption "ПЕЧКА" (heater)
    QPushButton *Button1 = nullptr;       // START
    QPushButton *Button2 = nullptr;       // STOP
    QLabel *LabelCalvento = nullptr;      // title "Pyrolinea", blinks while linked
    Picture *Image1 = nullptr;            // flame, blinks while the heater runs
    QLabel *Label2 = nullptr;             // caption "СВЕЩ" (glow plug)
    QPushButton *Button3 = nullptr;       // glow plug on
    QPushButton *Button4 = nullptr;       // glow plug off
    QProgressBar *ProgressBar1 = nullptr; // glow plug switched on
    QLabel *Label5 = nullptr;             // caption "ВОДНА ПОМПА" (water pump), hidden
    QPushButton *Button10 = nullptr;      // water pump on, hidden
    QPushButton *Button9 = nullptr;       // water pump off, hidden
    QProgressBar *ProgressBar4 = nullptr; // water pump switched on, hidden
    QLabel *Label9 = nullptr;             // caption "ЗАХРАНВАНЕ" (supply voltage), hidden
    QLabel *Label6 = nullptr;             // supply voltage value, hidden
    QProgressBar *ProgressBar8 = nullptr; // supply voltage, raw 0..255, hidden
    QLabel *Label10 = nullptr; // caption "ТЕМПЕРАТУРА на КОРПУСА" (housing), hidden
    QLabel *Label11 = nullptr;            // housing temperature value, hidden
    QProgressBar *ProgressBar9 = nullptr; // housing temperature 0..100, hidden

    // --- Tab "ГОРИВО" (fuel pump) --------------------------------------------------------
    QLabel *Label8 = nullptr;             // caption "ГОРИВНА ПОМПА" (fuel pump)
    QPushButton *Button16 = nullptr;      // fuel pump on
    QPushButton *Button15 = nullptr;      // fuel pump off
    QProgressBar *ProgressBar3 = nullptr; // fuel pump switched on
    QLabel *Label16 = nullptr;            // caption "РЕЖИМ ПАЛЕНЕ" (ignition)
    QLineEdit *Edit1 = nullptr;           // ignition rate, shown and stepped by keys
    UpDown *UpDown1 = nullptr;            // ignition rate arrows, 10..100
    QLabel *Label17 = nullptr;            // ignition rate in Hz
    QLabel *Label19 = nullptr;            // caption "РЕЖИМ ГОРЕНЕ 1" (burning 1)
    QLineEdit *Edit4 = nullptr;           // burning 1 rate
    UpDown *UpDown4 = nullptr;            // burning 1 rate arrows, 10..100
    QLabel *Label18 = nullptr;            // burning 1 rate in Hz
    QLabel *Label21 = nullptr;            // caption "РЕЖИМ ГОРЕНЕ 2" (burning 2)
    QLineEdit *Edit5 = nullptr;           // burning 2 rate
    UpDown *UpDown5 = nullptr;            // burning 2 rate arrows, 10..100
    QLabel *Label20 = nullptr;            // burning 2 rate in Hz

    // --- Tab "ТУРБИНА" (turbine) ---------------------------------------------------------
    QLabel *Label4 = nullptr;             // caption "ТУРБИНА" (turbine)
    QPushButton *Button7 = nullptr;       // turbine on
    QPushButton *Button8 = nullptr;       // turbine off
    QProgressBar *ProgressBar5 = nullptr; // turbine switched on
    QLabel *Label27 = nullptr;            // caption "РЕЖИМ ПАЛЕНЕ" (ignition)
    QLineEdit *Edit7 = nullptr;           // ignition level
    UpDown *UpDown7 = nullptr;            // ignition level arrows, 0..10
    QLabel *Label15 = nullptr;            // unit "Степен" (level)
    QLabel *Label24 = nullptr;            // caption "РЕЖИМ ГОРЕНЕ 1" (burning 1)
    QLineEdit *Edit3 = nullptr;           // burning 1 level
    UpDown *UpDown3 = nullptr;            // burning 1 level arrows, 0..10
    QLabel *Label28 = nullptr;            // unit "Степен" (level)
    QLabel *Label22 = nullptr;            // caption "РЕЖИМ ГОРЕНЕ 2" (burning 2)
    QLineEdit *Edit6 = nullptr;           // burning 2 level
    UpDown *UpDown6 = nullptr;            // burning 2 level arrows, 0..10
    QLabel *Label30 = nullptr;            // unit "Степен" (level)

    // --- Tab "ВЕНТИЛАТОР" (cabin fan) ----------------------------------------------------
    QLabel *Label7 = nullptr;             // caption "ВЕНТИЛАТОР КУПЕ" (cabin fan)
    QPushButton *Button13 = nullptr;      // cabin fan on
    QPushButton *Button14 = nullptr;      // cabin fan off
    QProgressBar *ProgressBar6 = nullptr; // cabin fan switched on
    QGroupBox *RadioGroup1 = nullptr;     // frame of the fan mode choice, hidden
    QRadioButton *RadioButton2 = nullptr; // fan mode "always", hidden
    QRadioButton *RadioButton1 = nullptr; // fan mode "above 50 degrees", hidden

    // --- Tab "ОПЦИИ" (options) -----------------------------------------------------------
    QLabel *Label13 = nullptr;  // caption "ВРЕМЕ на РАБОТА" (run time)
    QLineEdit *Edit2 = nullptr; // run time
    UpDown *UpDown2 = nullptr;  // run time arrows, 0..99
    QLabel *Label14 = nullptr; // unit "Минути" (minutes) or "Непрекъснато" (continuous)

    // --- Tab "Лог Файл" (log file) -------------------------------------------------------
    QPlainTextEdit *Memo1 = nullptr; // the settings summary
    QLabel *Label12 = nullptr;       // caption "ЗАПИШИ" (save)
    Picture *Image2 = nullptr;       // save picture: saves the summary to a file

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Link-state flags shared by the whole window.
    bool Connected = false;
    bool HeaterRunning = false;
    // The value each setting row goes back to when the heater does not confirm a change.
    std::array<int, kSettingCount> LastAccepted{};

    void connectHandlers();
    bool LinkReady() const;
    HeaterPoll::Hooks pollHooks();
    void showReading(Reading which, std::uint8_t value);
    void switchComponentOn(std::uint8_t onCommand, QPushButton *offButton, QProgressBar *bar);
    void switchComponentOff(std::uint8_t offCommand, QProgressBar *bar);
    void changeSetting(std::size_t row);
    void settingLabelBefore(std::size_t row);
    void settingLabelAfter(std::size_t row);
    void showPortList(const QStringList &entries);
    int listIndexOf(const QString &entry) const;
    void selectListedPort(int index);
    void onPortChosen(const QString &entry);
    bool selectStartPort();
    bool OpenSelectedPort();
    void ShowSelectedDevice();
    void ShowNoPortFound();
    void ShowPortOpenFailed(const QString &entry);
    PortDiagnosis diagnoseUnlistedPort(const QString &entry) const;
    void notePortInUse();
    void logPassedOver(const QString &remembered, const PortStatus &used) const;
    void ShowPortStatus();
    bool mayReplace(const QString &chosen, const QString &fileName);
    static QString WithSettingsProblems(const QString &hint);
    QString chooseSaveFile();
    void showSaveError(const QString &message);

    PortUnit m_portUnit;
    CommandExchange m_exchange{m_portUnit};
    // The link supervision of Timer1; it holds the phase of the poll.
    HeaterPoll m_poll{pollHooks()};
    // The dialogs: attached once they exist.
    TForm2 *Form2 = nullptr; // port configuration
    TForm3 *Form3 = nullptr; // no port found
    TForm4 *Form4 = nullptr; // the port did not open

    PortTable m_portTable;
    // The ports that opened at the search ("COMn"), in the order of their numbers, and the
    // one in use; the configuration dialog shows them and tells the operator's choice.
    QStringList m_ports;
    QString m_selectedPort;
    // The devices the port search could not open, and why; told when no port opened.
    struct RefusedDevice
    {
        QString path;
        QSerialPort::SerialPortError error;
        QString reason;
    };
    QList<RefusedDevice> m_refusedDevices;
    QString m_requestedPort;
    // The remembered port when it was not among the ports that open; empty otherwise.
    QString m_passedOverPort;
    PortStatus m_portStatus;
    bool m_shown = false;
    bool m_closed = false; // FormClose has run: nothing may reopen the port or restart a timer
    std::function<QString()> m_chooseFileHook;
    std::function<void(const QString &)> m_saveErrorHook;
    std::function<bool(const QString &, const QString &)> m_replaceFileHook;

    // One builder per part of the window.
    void buildWindow();
    void placeOnScreen();
    void buildMenu();
    void buildPanel(QWidget *panel);
    void buildStatusBar();
    void buildTimers();
    void buildHeaterTab(QWidget *tab);
    void buildFuelTab(QWidget *tab);
    void buildTurbineTab(QWidget *tab);
    void buildFanTab(QWidget *tab);
    void buildOptionsTab(QWidget *tab);
    void buildLogTab(QWidget *tab);

    // Row pieces; every control gets its designer name as object name.
    QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &box);
    QPushButton *makeButton(QWidget *parent, const char *name, const QString &text,
                            const QRect &box);
    QProgressBar *makeBar(QWidget *parent, const char *name, int maximum, const QRect &box);
    UpDown *makeSetting(QWidget *parent, const char *editName, const char *upDownName,
                        const HeaterSetting &setting, int top, QLineEdit **edit);

    // The controls that the "all" group enables and disables.
    QList<QWidget *> allGroup() const;

    // Keys, focus and names for assistive technology.
    void setUpKeyboard();
    void enterMenuBar();
    void leaveMenuBar();
    void describeControls();
    void returnFocus();
    QPointer<QWidget> m_focusTakenByDisabling; // a control that lost the focus by being disabled
    bool m_menuByF10 = false;                  // the menu bar has the focus through F10
    QPointer<QWidget> m_focusBeforeMenu;       // where F10 came from, to go back to
};
