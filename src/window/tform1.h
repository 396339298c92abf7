#pragma once

#include "command_exchange.h"
#include "heater_settings.h"
#include "picture.h"
#include "port_table.h"
#include "port_unit.h"
#include "up_down.h"

#include <QMainWindow>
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
class QTabWidget;
class TForm2;
class TForm3;
class TForm4;

// The main window. Its controls keep their designer names and are public: the unit routines
// that drive the heater reach them by name. The window owns the serial port and the command
// exchange, the link-state flags and the supervision and blink timers.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // The three dialogs are created after the main window; they are attached once they exist.
    void AttachDialogs(TForm2 *form2, TForm3 *form3, TForm4 *form4);

    // The heater link.
    PortUnit &portUnit() { return m_portUnit; }
    CommandExchange &exchange() { return m_exchange; }
    bool PortOpen() const { return m_portUnit.PortOpen(); }
    bool ExecuteCommand(std::uint8_t command, std::uint8_t argument)
    {
        return m_exchange.ExecuteCommand(command, argument);
    }

    // Life cycle.
    void FormCreate();
    void FormShow();
    void FormClose();

    // Ports.
    void FindPorts();
    void ProbeComPort(int n);
    bool LoadPortSetting();
    void SavePortSetting();
    void Config1Click();
    // A port ("COMn") to open at start in place of the remembered one; empty: the remembered.
    void setRequestedPort(const QString &entry) { m_requestedPort = entry; }

    // The setting rows in the order of the heater's settings table: UpDown1, UpDown4, UpDown5,
    // UpDown7, UpDown3, UpDown6, UpDown2.
    struct SettingRow
    {
        UpDown *upDown;
        const HeaterSetting *setting;
    };
    std::array<SettingRow, kSettingCount> SettingRows() const;
    // The value each row goes back to when the heater does not confirm a change.
    std::array<int, kSettingCount> LastAccepted{};
    void SeedLastAccepted();

    // Settings transfer.
    void WriteAllSettings();
    void ReadAllSettings();

    // Supervision and polling.
    void Timer1Timer();

public slots:
    // Operator commands: each runs when its control is used.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void UpDown1Click();
    void UpDown2Click();
    void UpDown3Click();
    void UpDown4Click();
    void UpDown5Click();
    void UpDown6Click();
    void UpDown7Click();
    void RadioButton1Click();
    void RadioButton2Click();

public:
    // The settings summary and its file.
    void FillSettingsSummary();
    void TabSheet4Show();
    void Image2Click();
    // Writes the summary into the file; returns the error to show, empty on success.
    QString SaveSummary(const QString &fileName);
    // What the save asks and tells the user; tests replace them.
    std::function<QString()> askSaveFileName;
    std::function<void(const QString &)> showFileError;

    // Control groups.
    void EnableAllControls();
    void DisableAllControls();
    void EnableTuningControls();

    // Link display.
    void SetLinkLost();
    void SetLinkUp();
    void Timer3Timer();

    // Readouts.
    void ShowHeaterMode(std::uint8_t mode);
    void ShowSupplyVoltage(std::uint8_t raw);
    void ShowHousingTemperature(std::uint8_t value);
    void UpdateSettingLabels();

    // Link-state flags shared by the whole window.
    bool Connected = false;
    bool HeaterRunning = false;
    int PollPhase = 0;

    QTimer Timer1{this}; // polling and link supervision, 1000 ms
    QTimer Timer3{this}; // title and picture blink, 333 ms

    QAction *Config1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheetFuel = nullptr; // designer name "ГОРИВО"
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet5 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet4 = nullptr;

    QWidget *Panel1 = nullptr;
    QLabel *LabelPechka = nullptr;
    QPushButton *Button11 = nullptr;
    QPushButton *Button12 = nullptr;

    // Tab "ПЕЧКА".
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *LabelCalvento = nullptr;
    Picture *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *Button10 = nullptr;
    QPushButton *Button9 = nullptr;
    QProgressBar *ProgressBar4 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label6 = nullptr;
    QProgressBar *ProgressBar8 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    QProgressBar *ProgressBar9 = nullptr;

    // Tab "ГОРИВО".
    QLabel *Label8 = nullptr;
    QPushButton *Button16 = nullptr;
    QPushButton *Button15 = nullptr;
    QProgressBar *ProgressBar3 = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *Edit1 = nullptr;
    UpDown *UpDown1 = nullptr;
    QLabel *Label17 = nullptr;
    QLabel *Label19 = nullptr;
    QLineEdit *Edit4 = nullptr;
    UpDown *UpDown4 = nullptr;
    QLabel *Label18 = nullptr;
    QLabel *Label21 = nullptr;
    QLineEdit *Edit5 = nullptr;
    UpDown *UpDown5 = nullptr;
    QLabel *Label20 = nullptr;

    // Tab "ТУРБИНА".
    QLabel *Label4 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *Button8 = nullptr;
    QProgressBar *ProgressBar5 = nullptr;
    QLabel *Label27 = nullptr;
    QLineEdit *Edit7 = nullptr;
    UpDown *UpDown7 = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *Label24 = nullptr;
    QLineEdit *Edit3 = nullptr;
    UpDown *UpDown3 = nullptr;
    QLabel *Label28 = nullptr;
    QLabel *Label22 = nullptr;
    QLineEdit *Edit6 = nullptr;
    UpDown *UpDown6 = nullptr;
    QLabel *Label30 = nullptr;

    // Tab "ВЕНТИЛАТОР".
    QLabel *Label7 = nullptr;
    QPushButton *Button13 = nullptr;
    QPushButton *Button14 = nullptr;
    QProgressBar *ProgressBar6 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton1 = nullptr;

    // Tab "ОПЦИИ".
    QLabel *Label13 = nullptr;
    QLineEdit *Edit2 = nullptr;
    UpDown *UpDown2 = nullptr;
    QLabel *Label14 = nullptr;

    // Tab "Лог Файл".
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label12 = nullptr;
    Picture *Image2 = nullptr;

    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConnectHandlers();
    bool LinkReady() const;
    void AttemptLink();
    void PollStatus();
    void SwitchComponentOn(std::uint8_t onCommand, QPushButton *offButton, QProgressBar *bar);
    void SwitchComponentOff(std::uint8_t offCommand, QProgressBar *bar);
    void ChangeSetting(std::size_t row);
    void SettingLabelBefore(std::size_t row);
    void SettingLabelAfter(std::size_t row);
    bool SelectStartPort();
    bool OpenSelectedPort();
    void ShowSelectedDevice();
    void ShowNoPortFound();
    void ShowPortOpenFailed();
    static QString WithSettingsProblems(const QString &hint);
    QString AskSaveFileName();
    void ShowFileError(const QString &message);

    PortUnit m_portUnit;
    CommandExchange m_exchange{m_portUnit};
    PortTable m_portTable;
    // The devices the port search could not open, and why; told when no port opened.
    struct RefusedDevice
    {
        QString path;
        QSerialPort::SerialPortError error;
        QString reason;
    };
    QList<RefusedDevice> m_refusedDevices;
    QString m_requestedPort;
    bool m_shown = false;
    bool m_closed = false; // FormClose has run: nothing may reopen the port or restart a timer

    // One builder per part of the window.
    void BuildWindow();
    void CentreOnScreen();
    void BuildMenu();
    void BuildPanel(QWidget *panel);
    void BuildTimers();
    void BuildHeaterTab(QWidget *tab);
    void BuildFuelTab(QWidget *tab);
    void BuildTurbineTab(QWidget *tab);
    void BuildFanTab(QWidget *tab);
    void BuildOptionsTab(QWidget *tab);
    void BuildLogTab(QWidget *tab);

    // Row pieces; every control gets its designer name as object name.
    QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const QRect &box);
    QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text,
                            const QRect &box);
    QProgressBar *MakeBar(QWidget *parent, const char *name, int maximum, const QRect &box);
    UpDown *MakeSetting(QWidget *parent, const char *editName, const char *upDownName,
                        const HeaterSetting &setting, int top, QLineEdit **edit);

    // The controls that the "all" group enables and disables.
    QList<QWidget *> AllGroup() const;
};
