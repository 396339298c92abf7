<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="bg_BG">
<context>
    <name>Dialogs</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PortDiagnosis</name>
    <message>
        <source>друга програма</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>%1 е зает от %2 (PID %3).</source>
        <translation>%1 is in use by %2 (PID %3).</translation>
    </message>
    <message>
        <source>%1 е заключен с файла %2.</source>
        <translation>%1 is locked by the file %2.</translation>
    </message>
    <message>
        <source>%1 е зает от друга програма.</source>
        <translation>%1 is in use by another program.</translation>
    </message>
    <message>
        <source>Затворете програмата, която го ползва, и опитайте отново.</source>
        <translation>Close the program that uses it and try again.</translation>
    </message>
    <message>
        <source>Затворете %1 и опитайте отново.</source>
        <translation>Close %1 and try again.</translation>
    </message>
    <message>
        <source>%1 е заключен с останал файл %2 от програма, която вече не работи (PID %3).</source>
        <translation>%1 is locked by the file %2, left by a program that no longer runs (PID %3).</translation>
    </message>
    <message>
        <source>Изтрийте го: %1rm %2</source>
        <translation>Delete it: %1rm %2</translation>
    </message>
    <message>
        <source>%1: достъпът е отказан (група %2). Потребителят е в групата, но тази сесия е започнала преди това.</source>
        <translation>%1: access denied (group %2). The user is in the group, but this session began before that.</translation>
    </message>
    <message>
        <source>Излезте и влезте отново.</source>
        <translation>Log out and in again.</translation>
    </message>
    <message>
        <source>%1: достъпът е отказан (група %2).</source>
        <translation>%1: access denied (group %2).</translation>
    </message>
    <message>
        <source>sudo usermod -aG %1 $USER, после влезте отново.</source>
        <translation>sudo usermod -aG %1 $USER, then log out and in again.</translation>
    </message>
    <message>
        <source>%1: достъпът е отказан (собственик %2, група %3, права %4).</source>
        <translation>%1: access denied (owner %2, group %3, permissions %4).</translation>
    </message>
    <message>
        <source>%1 не е сериен порт: устройството не е терминал.</source>
        <translation>%1 is not a serial port: the device is not a terminal.</translation>
    </message>
    <message>
        <source>%1 не е сериен порт: не е устройство.</source>
        <translation>%1 is not a serial port: it is not a device.</translation>
    </message>
    <message>
        <source>Посочете устройството на адаптера (/dev/ttyUSB0, /dev/serial/by-id/…).</source>
        <translation>Give the adapter&apos;s device (/dev/ttyUSB0, /dev/serial/by-id/…).</translation>
    </message>
    <message>
        <source>%1 липсва: няма такова устройство.</source>
        <translation>%1 is missing: there is no such device.</translation>
    </message>
    <message>
        <source>Проверете дали адаптерът е включен.</source>
        <translation>Check that the adapter is plugged in.</translation>
    </message>
    <message>
        <source>%1 не се отвори.</source>
        <translation>%1 did not open.</translation>
    </message>
    <message>
        <source>Системата: %1</source>
        <translation>The system: %1</translation>
    </message>
    <message>
        <source>%1 няма устройство: нито запис в [Devices], нито серийно устройство на системата с този номер.</source>
        <translation>%1 has no device: neither a [Devices] entry nor a serial device of the system has that number.</translation>
    </message>
    <message>
        <source>Включете адаптера или запишете устройството в групата [Devices] на %1 (например %2=/dev/ttyUSB0).</source>
        <translation>Plug in the adapter, or write its device into the group [Devices] of %1 (for example %2=/dev/ttyUSB0).</translation>
    </message>
    <message>
        <source>Системата не съобщава за COM порт.</source>
        <translation>The system reports no COM port.</translation>
    </message>
    <message>
        <source>Системата не съобщава за серийно устройство, а в [Devices] няма записано.</source>
        <translation>The system reports no serial device, and [Devices] names none.</translation>
    </message>
</context>
<context>
    <name>PortStatus</name>
    <message>
        <source>Няма порт</source>
        <translation>No port</translation>
    </message>
    <message>
        <source>%1 — не се отвори</source>
        <translation>%1 — did not open</translation>
    </message>
    <message>
        <source>%1 — не се отвори (%2)</source>
        <translation>%1 — did not open (%2)</translation>
    </message>
    <message>
        <source>%1 — взет вместо запомнения %2</source>
        <translation>%1 — taken instead of the remembered %2</translation>
    </message>
    <message>
        <source>%1 — взет вместо запомнения %2 (%3)</source>
        <translation>%1 — taken instead of the remembered %2 (%3)</translation>
    </message>
    <message>
        <source>няма достъп</source>
        <translation>no access</translation>
    </message>
    <message>
        <source>зает</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>заключен</source>
        <translation>locked</translation>
    </message>
    <message>
        <source>не е сериен порт</source>
        <translation>not a serial port</translation>
    </message>
    <message>
        <source>липсва</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>не се отвори</source>
        <translation>did not open</translation>
    </message>
</context>
<context>
    <name>Readouts</name>
    <message>
        <source>СТОП</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>ЗАПАЛВАНЕ</source>
        <translation>IGNITION</translation>
    </message>
    <message>
        <source>ГОРЕНЕ 1</source>
        <translation>BURNING 1</translation>
    </message>
    <message>
        <source>ГОРЕНЕ 2</source>
        <translation>BURNING 2</translation>
    </message>
    <message>
        <source>ПРОДУХВАНЕ</source>
        <translation>PURGE</translation>
    </message>
    <message>
        <source>ПЕЧКА РЕЖИМ %1</source>
        <translation>HEATER MODE %1</translation>
    </message>
    <message>
        <source>Непрекъснато</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>Минути</source>
        <translation>Minutes</translation>
    </message>
</context>
<context>
    <name>SettingsSummary</name>
    <message>
        <source>Горивна Помпа Режим Палене = </source>
        <translation>Fuel Pump Ignition Mode = </translation>
    </message>
    <message>
        <source>Горивна Помпа Режим Горене 1 = </source>
        <translation>Fuel Pump Burning Mode 1 = </translation>
    </message>
    <message>
        <source>Горивна Помпа Режим Горене 2 = </source>
        <translation>Fuel Pump Burning Mode 2 = </translation>
    </message>
    <message>
        <source>Турбина Режим Палене = </source>
        <translation>Turbine Ignition Mode = </translation>
    </message>
    <message>
        <source>Турбина Режим Горене 1 = </source>
        <translation>Turbine Burning Mode 1 = </translation>
    </message>
    <message>
        <source>Турбина Режим Горене 2 = </source>
        <translation>Turbine Burning Mode 2 = </translation>
    </message>
    <message>
        <source>Време на Работа = </source>
        <translation>Run Time = </translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>ПЕЧКА</source>
        <translation>HEATER</translation>
    </message>
    <message>
        <source>ГОРИВО</source>
        <translation>FUEL</translation>
    </message>
    <message>
        <source>ТУРБИНА</source>
        <translation>TURBINE</translation>
    </message>
    <message>
        <source>ВЕНТИЛАТОР</source>
        <translation>FAN</translation>
    </message>
    <message>
        <source>ОПЦИИ</source>
        <translation>OPTIONS</translation>
    </message>
    <message>
        <source>Лог Файл</source>
        <translation>Log File</translation>
    </message>
    <message>
        <source>Конфигурация</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>ПЕЧКА ИЗКЛЮЧЕНА</source>
        <translation>HEATER OFF</translation>
    </message>
    <message>
        <source>Запис на Настройките в Печката</source>
        <translation>Store the Settings in the Heater</translation>
    </message>
    <message>
        <source>Възстанови Заводските Настройки</source>
        <translation>Restore the Factory Settings</translation>
    </message>
    <message>
        <source>Непрекъснато</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>Минути</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>НЯМА ВРЪЗКА С ПЕЧКАТА</source>
        <translation>NO LINK TO THE HEATER</translation>
    </message>
    <message>
        <source>СТАРТ</source>
        <translation>START</translation>
    </message>
    <message>
        <source>СТОП</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>СВЕЩ</source>
        <translation>GLOW PLUG</translation>
    </message>
    <message>
        <source>Включи</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Изключи</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>ВОДНА ПОМПА</source>
        <translation>WATER PUMP</translation>
    </message>
    <message>
        <source>ЗАХРАНВАНЕ</source>
        <translation>SUPPLY VOLTAGE</translation>
    </message>
    <message>
        <source>ТЕМПЕРАТУРА на КОРПУСА</source>
        <translation>HOUSING TEMPERATURE</translation>
    </message>
    <message>
        <source>ГОРИВНА ПОМПА</source>
        <translation>FUEL PUMP</translation>
    </message>
    <message>
        <source>РЕЖИМ ПАЛЕНЕ</source>
        <translation>IGNITION MODE</translation>
    </message>
    <message>
        <source>РЕЖИМ ГОРЕНЕ 1</source>
        <translation>BURNING MODE 1</translation>
    </message>
    <message>
        <source>РЕЖИМ ГОРЕНЕ 2</source>
        <translation>BURNING MODE 2</translation>
    </message>
    <message>
        <source>Степен</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>ВЕНТИЛАТОР КУПЕ</source>
        <translation>CABIN FAN</translation>
    </message>
    <message>
        <source>ВЕНТИЛАТОР КУПЕ ПОСТОЯННО</source>
        <translation>CABIN FAN ALWAYS ON</translation>
    </message>
    <message>
        <source>ВЕНТИЛАТОР КУПЕ НАД 50 ГРАДУСА</source>
        <translation>CABIN FAN ABOVE 50 DEGREES</translation>
    </message>
    <message>
        <source>ВРЕМЕ на РАБОТА</source>
        <translation>RUN TIME</translation>
    </message>
    <message>
        <source>ЗАПИШИ</source>
        <translation>SAVE</translation>
    </message>
    <message>
        <source>%1, включено</source>
        <translation>%1, switched on</translation>
    </message>
    <message>
        <source>пълна лента: включено, празна: изключено</source>
        <translation>full bar: on, empty bar: off</translation>
    </message>
    <message>
        <source>състояние на печката</source>
        <translation>heater status</translation>
    </message>
    <message>
        <source>пламък</source>
        <translation>flame</translation>
    </message>
    <message>
        <source>мига, докато печката работи</source>
        <translation>blinks while the heater runs</translation>
    </message>
    <message>
        <source>обобщение на настройките</source>
        <translation>settings summary</translation>
    </message>
    <message>
        <source>записва обобщението на настройките във файл</source>
        <translation>saves the settings summary to a file</translation>
    </message>
    <message>
        <source>раздели</source>
        <translation>sections</translation>
    </message>
    <message>
        <source>It is a pipe (FIFO), not a regular file.</source>
        <translation>It is a pipe (FIFO), not a regular file.</translation>
    </message>
    <message>
        <source>It is a device, not a regular file.</source>
        <translation>It is a device, not a regular file.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>„%1“ се записва като „%2“, а такъв файл вече има.</source>
        <translation>“%1” is saved as “%2”, and that file already exists.</translation>
    </message>
    <message>
        <source>Да бъде ли заменен %1?</source>
        <translation>Replace %1?</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Конфигурация</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>Грешка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>НЕ Е НАМЕРЕН ПОРТ</source>
        <translation>NO PORT FOUND</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Грешка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>ГРЕШКА ПРИ ОТВАРЯНЕТО НА ПОРТА</source>
        <translation>ERROR OPENING THE PORT</translation>
    </message>
</context>
<context>
    <name>UpDown</name>
    <message>
        <source>по-малко</source>
        <translation>less</translation>
    </message>
    <message>
        <source>повече</source>
        <translation>more</translation>
    </message>
</context>
</TS>
