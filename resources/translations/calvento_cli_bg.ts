<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="bg" sourcelanguage="en">
<context>
    <name>Cli</name>
    <message>
        <source>The heater from a terminal and from scripts.

Commands:
  ports                  list the port table and whether each port opens now
  status                 mode, supply voltage and housing temperature
  settings get [FILE]    read all settings into a settings file (standard output)
  settings set FILE      write, confirm and store the settings FILE gives (- reads
                         standard input), then print them as read back
  reset --yes            restore the factory settings, then print them
  start, stop            start or stop the heater and print the mode that follows;
                         start only a stopped heater (mode 0)
  monitor                mode, voltage and temperature once an interval
  serve                  keep polling the heater and serve it over HTTP (a web page
                         and a JSON API, token-guarded) and, with --mqtt, over MQTT

Without --port or --device the port remembered by the tool is used. The language is
--language, else Language in the tool&apos;s settings file, else the locale&apos;s.
Exit status: 0 done, 2 usage or file error, 3 port not opened, 4 no answer from the
heater, 5 a setting confirmed with another value (nothing stored), 6 start refused:
the heater is not stopped (nothing sent).</source>
        <translation>Печката от терминал и от скриптове.

Команди:
  ports                  таблицата на портовете и дали всеки порт се отваря сега
  status                 режим, захранващо напрежение и температура на корпуса
  settings get [ФАЙЛ]    чете всички настройки във файл с настройки (стандартния изход)
  settings set ФАЙЛ      записва, проверява и съхранява настройките от ФАЙЛ (- чете
                         стандартния вход), после ги показва, както са прочетени обратно
  reset --yes            възстановява заводските настройки, после ги показва
  start, stop            пуска или спира печката и показва режима след това;
                         пуска само спряна печка (режим 0)
  monitor                режим, напрежение и температура през интервал
  serve                  следи печката и я предлага по HTTP (уеб страница и JSON API,
                         пазени с ключ) и, с --mqtt, по MQTT

Без --port и --device се ползва портът, запомнен от програмата. Езикът е
--language, иначе Language от файла с настройки на програмата, иначе този на локала.
Изходен код: 0 готово, 2 грешка в командния ред или във файл, 3 портът не се отвори,
4 печката не отговори, 5 настройка, потвърдена с друга стойност (нищо не е съхранено),
6 пускането е отказано: печката не е спряна (нищо не е изпратено).</translation>
    </message>
    <message>
        <source>The port of the tool&apos;s port table, such as COM3.</source>
        <translation>Портът от таблицата на портовете на програмата, например COM3.</translation>
    </message>
    <message>
        <source>The serial device to open, such as /dev/ttyUSB0.</source>
        <translation>Серийното устройство, което да се отвори, например /dev/ttyUSB0.</translation>
    </message>
    <message>
        <source>Append a line for every frame sent and received to FILE.</source>
        <translation>Добавя към FILE ред за всяка изпратена и получена рамка.</translation>
    </message>
    <message>
        <source>Speak LANG: en for English, bg for Bulgarian (default: Language in the tool&apos;s settings file, else the locale&apos;s).</source>
        <translation>Език LANG: en за английски, bg за български (по подразбиране: Language от файла с настройки на програмата, иначе езикът на локала).</translation>
    </message>
    <message>
        <source>ports: print only the port names, one a line, opening none of them.</source>
        <translation>ports: само имената на портовете, по едно на ред, без да се отваря никой от тях.</translation>
    </message>
    <message>
        <source>ports, status: print JSON instead of text.</source>
        <translation>ports, status: JSON вместо текст.</translation>
    </message>
    <message>
        <source>reset: really restore the factory settings.</source>
        <translation>reset: наистина да се възстановят заводските настройки.</translation>
    </message>
    <message>
        <source>monitor: seconds from one round to the next (default 1).</source>
        <translation>monitor: секунди от едно четене до следващото (по подразбиране 1).</translation>
    </message>
    <message>
        <source>monitor: stop after N rounds (default: run until interrupted).</source>
        <translation>monitor: спира след N четения (по подразбиране: работи, докато не бъде прекъснат).</translation>
    </message>
    <message>
        <source>monitor: comma-separated rows under a header.</source>
        <translation>monitor: редове, разделени със запетаи, под заглавен ред.</translation>
    </message>
    <message>
        <source>serve: the address and port to listen on (default 127.0.0.1:8089); another than the loopback needs --token-file.</source>
        <translation>serve: адресът и портът за слушане (по подразбиране 127.0.0.1:8089); друг освен локалния изисква --token-file.</translation>
    </message>
    <message>
        <source>serve: the file holding the access token, made with a new token and mode 600 when missing (default ~/.config/calvento/serve-token).</source>
        <translation>serve: файлът с ключа за достъп, създаден с нов ключ и права 600, ако липсва (по подразбиране ~/.config/calvento/serve-token).</translation>
    </message>
    <message>
        <source>serve: also serve over MQTT through this broker.</source>
        <translation>serve: също и по MQTT през този брокер.</translation>
    </message>
    <message>
        <source>serve: the broker&apos;s user and password, as lines username=NAME and password=SECRET, in a file only you can read.</source>
        <translation>serve: потребителят и паролата за брокера, като редове username=ИМЕ и password=ПАРОЛА, във файл, който само вие можете да четете.</translation>
    </message>
    <message>
        <source>One of the commands above.</source>
        <translation>Една от командите по-горе.</translation>
    </message>
    <message>
        <source>COMMAND [ARGS]</source>
        <translation>КОМАНДА [АРГУМЕНТИ]</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>Не е дадена команда.</translation>
    </message>
    <message>
        <source>Unknown command &apos;%1&apos;.</source>
        <translation>Непозната команда „%1“.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; needs a file.</source>
        <translation>„%1“ иска файл.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos; after &apos;%2&apos;.</source>
        <translation>Неочакван аргумент „%1“ след „%2“.</translation>
    </message>
    <message>
        <source>--%1 is not an option of &apos;%2&apos;.</source>
        <translation>--%1 не е опция на „%2“.</translation>
    </message>
    <message>
        <source>Give --names or --json, not both.</source>
        <translation>Дайте --names или --json, не и двете.</translation>
    </message>
    <message>
        <source>--language takes bg or en, not &apos;%1&apos;.</source>
        <translation>--language приема bg или en, не „%1“.</translation>
    </message>
    <message>
        <source>Give --port or --device, not both.</source>
        <translation>Дайте --port или --device, не и двете.</translation>
    </message>
    <message>
        <source>--interval takes seconds from %1 to %2, not &apos;%3&apos;.</source>
        <translation>--interval приема секунди от %1 до %2, не „%3“.</translation>
    </message>
    <message>
        <source>--count takes a number of rounds from 1 up, not &apos;%1&apos;.</source>
        <translation>--count приема брой четения от 1 нагоре, не „%1“.</translation>
    </message>
    <message>
        <source>--listen takes an address and a port such as 127.0.0.1:8089 or [::1]:8089, not &apos;%1&apos;.</source>
        <translation>--listen приема адрес и порт, например 127.0.0.1:8089 или [::1]:8089, не „%1“.</translation>
    </message>
    <message>
        <source>Listening on another address than the loopback needs --token-file.</source>
        <translation>Слушането на друг адрес освен локалния изисква --token-file.</translation>
    </message>
    <message>
        <source>--mqtt and --mqtt-credentials go together.</source>
        <translation>--mqtt и --mqtt-credentials вървят заедно.</translation>
    </message>
    <message>
        <source>--mqtt takes a broker as HOST:PORT, not &apos;%1&apos;.</source>
        <translation>--mqtt приема брокер като HOST:PORT, не „%1“.</translation>
    </message>
    <message>
        <source>the heater on %1 is in mode %2, not stopped; start not sent</source>
        <translation>печката на %1 е в режим %2, не е спряна; пускането не е изпратено</translation>
    </message>
    <message>
        <source>start not sent</source>
        <translation>пускането не е изпратено</translation>
    </message>
    <message>
        <source>no answer from the heater on %1 to %2 after three sends%3</source>
        <translation>няма отговор от печката на %1 на %2 след три изпращания%3</translation>
    </message>
    <message>
        <source>PORT	DEVICE	DESCRIPTION	STATE</source>
        <translation>ПОРТ	УСТРОЙСТВО	ОПИСАНИЕ	СЪСТОЯНИЕ</translation>
    </message>
    <message>
        <source>the port table is empty: no Devices entry and no serial device</source>
        <translation>таблицата на портовете е празна: няма запис в Devices и няма серийно устройство</translation>
    </message>
    <message>
        <source>mode: %1
supply voltage: %2 V
housing temperature: %3 °C
</source>
        <translation>режим: %1
захранващо напрежение: %2 V
температура на корпуса: %3 °C
</translation>
    </message>
    <message>
        <source>mode: %1
</source>
        <translation>режим: %1
</translation>
    </message>
    <message>
        <source>warning: the heater holds %1=%2, outside %3..%4; settings set refuses this until it is corrected</source>
        <translation>внимание: печката държи %1=%2, извън %3..%4; settings set не приема това, докато не бъде поправено</translation>
    </message>
    <message>
        <source>warning: the heater gives the cabin fan mode as %1, neither %2 (%3) nor %4 (%5); written as %6=%1, which settings set refuses until it is corrected</source>
        <translation>внимание: печката дава режима на вентилатора на купето като %1, нито %2 (%3), нито %4 (%5); записан е като %6=%1, което settings set не приема, докато не бъде поправено</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 не може да се запише: %2</translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation>нищо не е записано</translation>
    </message>
    <message>
        <source>Heater settings read from</source>
        <translation>Настройки на печката, прочетени от</translation>
    </message>
    <message>
        <source>%1: %2; nothing sent</source>
        <translation>%1: %2; нищо не е изпратено</translation>
    </message>
    <message>
        <source>%1: nothing sent; lines that cannot be used: %2</source>
        <translation>%1: нищо не е изпратено; редове, които не могат да се ползват: %2</translation>
    </message>
    <message>
        <source>(standard input)</source>
        <translation>(стандартният вход)</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 не може да се прочете: %2</translation>
    </message>
    <message>
        <source>nothing stored</source>
        <translation>нищо не е съхранено</translation>
    </message>
    <message>
        <source>the heater answered %1 with %2, not %3 as sent; nothing stored</source>
        <translation>печката потвърди %1 с %2, а не с изпратеното %3; нищо не е съхранено</translation>
    </message>
    <message>
        <source>whether the heater stored the settings is unknown</source>
        <translation>не се знае дали печката е съхранила настройките</translation>
    </message>
    <message>
        <source>the settings were stored</source>
        <translation>настройките бяха съхранени</translation>
    </message>
    <message>
        <source>Heater settings stored and read back from</source>
        <translation>Настройки на печката, съхранени и прочетени обратно от</translation>
    </message>
    <message>
        <source>restoring the factory settings</source>
        <translation>възстановяване на заводските настройки</translation>
    </message>
    <message>
        <source>the factory reset was answered</source>
        <translation>на възстановяването на заводските настройки беше отговорено</translation>
    </message>
    <message>
        <source>Factory settings read from</source>
        <translation>Заводски настройки, прочетени от</translation>
    </message>
    <message>
        <source>reset replaces the heater&apos;s current and stored settings with its factory settings and cannot be undone; back them up with &quot;settings get FILE&quot;, then run &quot;reset --yes&quot;</source>
        <translation>reset заменя текущите и съхранените настройки на печката със заводските и не може да бъде отменено; запазете ги със &quot;settings get ФАЙЛ&quot;, после изпълнете &quot;reset --yes&quot;</translation>
    </message>
    <message>
        <source>cannot open the trace file %1: %2</source>
        <translation>файлът за следене %1 не може да се отвори: %2</translation>
    </message>
    <message>
        <source>starting the settings read</source>
        <translation>начало на четенето на настройките</translation>
    </message>
    <message>
        <source>reading setting %1 of %2</source>
        <translation>четене на настройка %1 от %2</translation>
    </message>
    <message>
        <source>writing setting %1 of %2</source>
        <translation>запис на настройка %1 от %2</translation>
    </message>
    <message>
        <source>storing the settings in the heater</source>
        <translation>съхраняване на настройките в печката</translation>
    </message>
    <message>
        <source>%1 takes a whole number, not &quot;%2&quot;</source>
        <translation>%1 приема цяло число, не „%2“</translation>
    </message>
    <message>
        <source>%1=%2 is out of its range %3..%4</source>
        <translation>%1=%2 е извън обхвата си %3..%4</translation>
    </message>
    <message>
        <source>%1 takes %2 or %3, not &quot;%4&quot;</source>
        <translation>%1 приема %2 или %3, не „%4“</translation>
    </message>
    <message>
        <source>not a name=value line: &quot;%1&quot;</source>
        <translation>не е ред име=стойност: „%1“</translation>
    </message>
    <message>
        <source>no name before &quot;=&quot;</source>
        <translation>няма име преди „=“</translation>
    </message>
    <message>
        <source>unknown setting &quot;%1&quot;</source>
        <translation>непозната настройка „%1“</translation>
    </message>
    <message>
        <source>%1 is given twice, first on line %2</source>
        <translation>%1 е дадена два пъти, първо на ред %2</translation>
    </message>
    <message>
        <source>the file gives no setting</source>
        <translation>файлът не дава нито една настройка</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>няма отговор</translation>
    </message>
    <message>
        <source>%1: the line is gone; waiting for it</source>
        <translation>%1: линията изчезна; чакам я</translation>
    </message>
    <message>
        <source>%1: the line is back</source>
        <translation>%1: линията се върна</translation>
    </message>
    <message>
        <source>%1  mode %2  %3 V  %4 °C
</source>
        <translation>%1  режим %2  %3 V  %4 °C
</translation>
    </message>
    <message>
        <source>%1 is not in the port table: no Devices entry and no serial device has that number (calvento-cli ports lists them)</source>
        <translation>%1 не е в таблицата на портовете: няма запис в Devices и няма серийно устройство с този номер (calvento-cli ports ги показва)</translation>
    </message>
    <message>
        <source>no permission</source>
        <translation>няма права</translation>
    </message>
    <message>
        <source>in use</source>
        <translation>зает</translation>
    </message>
    <message>
        <source>stale lock</source>
        <translation>останал файл за заключване</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation>не е сериен порт</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>липсва</translation>
    </message>
    <message>
        <source>cannot open</source>
        <translation>не се отваря</translation>
    </message>
    <message>
        <source>no port given and none remembered by the tool; name one with --port COMn or --device PATH</source>
        <translation>не е даден порт и програмата не помни такъв; посочете го с --port COMn или --device PATH</translation>
    </message>
    <message>
        <source>cannot open %1
%2</source>
        <translation>%1 не може да се отвори
%2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>свободен</translation>
    </message>
    <message>
        <source>%1 (code %2)</source>
        <translation>%1 (код %2)</translation>
    </message>
    <message>
        <source>the write of %1</source>
        <translation>записа на %1</translation>
    </message>
    <message>
        <source>the read of %1</source>
        <translation>четенето на %1</translation>
    </message>
    <message>
        <source>the start</source>
        <translation>пускането</translation>
    </message>
    <message>
        <source>the stop</source>
        <translation>спирането</translation>
    </message>
    <message>
        <source>the mode read</source>
        <translation>четенето на режима</translation>
    </message>
    <message>
        <source>the supply voltage read</source>
        <translation>четенето на захранващото напрежение</translation>
    </message>
    <message>
        <source>the housing temperature read</source>
        <translation>четенето на температурата на корпуса</translation>
    </message>
    <message>
        <source>the start of the settings read</source>
        <translation>началото на четенето на настройките</translation>
    </message>
    <message>
        <source>the store of the settings</source>
        <translation>съхраняването на настройките</translation>
    </message>
    <message>
        <source>the factory reset</source>
        <translation>възстановяването на заводските настройки</translation>
    </message>
    <message>
        <source>the command with code %1</source>
        <translation>командата с код %1</translation>
    </message>
    <message>
        <source>serve: the heater&apos;s name in the status, the MQTT topics and Home Assistant: letters, digits, _ and -, at most 64 (default: the host name and the port, such as vm-com1).</source>
        <translation>serve: името на печката в състоянието, темите на MQTT и Home Assistant: букви, цифри, _ и -, най-много 64 (по подразбиране: името на хоста и порта, например vm-com1).</translation>
    </message>
</context>
<context>
    <name>ProgramCommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показва тази помощ и излиза.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Показва версията и излиза.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Неочакван аргумент „%1“.</translation>
    </message>
    <message>
        <source>--%1 takes a port such as COM3 (COM1..COM255), not &apos;%2&apos;.</source>
        <translation>--%1 приема порт като COM3 (COM1..COM255), не „%2“.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Вижте „%1 --help“ за повече сведения.</translation>
    </message>
</context>
</TS>
