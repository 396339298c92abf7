// The six tab sheets of the main window, row by row from the top.
#include "tform1.h"
#include "window_fonts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Columns of a row: caption, on-button, off-button, bar. Setting rows put their edit and
// up-down where the on-button stands and their unit label after them.
constexpr int kCaptionLeft = 16;
// The caption ends at 16 + 262 = 278, leaving 12 pixels before the on-button at 290.
constexpr int kCaptionWidth = 262;
constexpr int kOnLeft = 290;
// The on-button spans 290 to 420 and the off-button starts at 430, a 10-pixel gap.
constexpr int kOffLeft = 430;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 38;
// The off-button ends at 430 + 130 = 560, so the bar starts 18 pixels after it and ends at 790.
constexpr int kBarLeft = 578;
constexpr int kBarWidth = 212;
constexpr int kBarHeight = 24;
// kUnitLeft equals the on-button's right edge, 290 + 130 = 420. A setting row's unit label thus
// starts where the edit and up-down, standing in the on-button's column, end.
constexpr int kUnitLeft = 420;
constexpr int kUnitWidth = 200;
constexpr int kSettingHeight = 34;

// Tab "ПЕЧКА": the heater row shares its height with the title and the picture.
constexpr int kHeaterRowTop = 12;
// The first component row sits below the heater row, which ends at 12 + 38 = 50.
constexpr int kComponentRowsTop = 70;
// The pitch is 43, a 38-pixel button plus 5 pixels of gap. For example, row 3 starts at 70 + 3 ×
// 43 = 199.
constexpr int kComponentRowPitch = 43;
// Tabs with a component row followed by setting rows.
constexpr int kFirstRowTop = 12;
// The component row at 12 ends at 50, so the first setting row starts 14 pixels below it.
constexpr int kSettingRowsTop = 64;
// With a 34-pixel setting height, the pitch of 48 leaves 14 pixels between setting rows. Row 2
// starts at 64 + 96 = 160.
constexpr int kSettingRowPitch = 48;

// The title spans 560 to 738. The flame picture sits at 560 + 184 = 744, 6 pixels to its right,
// and ends at 801.
constexpr int kTitleBoxLeft = 560;
constexpr QSize kFlameBox(57, 59);
constexpr QSize kSaveBox(96, 96);
constexpr int kLogSideWidth = 150;

// Setting rows pass kSettingHeight, and the housing temperature row passes a wider width. Every
// other caller takes the button height and the caption width.
QRect captionBox(int top, int height = kButtonHeight, int width = kCaptionWidth)
{
    return {kCaptionLeft, top, width, height};
}

QRect onBox(int top)
{
    return {kOnLeft, top, kButtonWidth, kButtonHeight};
}

QRect offBox(int top)
{
    return {kOffLeft, top, kButtonWidth, kButtonHeight};
}

QRect barBox(int rowTop)
{
    // The bar is centred on the button row: (38 − 24) / 2 = 7, so a row at 70 gets its bar at 77.
    return {kBarLeft, rowTop + (kButtonHeight - kBarHeight) / 2, kBarWidth, kBarHeight};
}

QRect unitBox(int top)
{
    return {kUnitLeft, top, kUnitWidth, kSettingHeight};
}

int componentRowTop(int index)
{
    return kComponentRowsTop + index * kComponentRowPitch;
}

int settingRowTop(int index)
{
    return kSettingRowsTop + index * kSettingRowPitch;
}

} // namespace

// connectHandlers and the control groups read Button1 and Button2, so this has to run before they
// are used.
void TForm1::buildHeaterTab(QWidget *tab)
{
    Label1 = makeLabel(tab, "Label1", tr("ПЕЧКА"), captionBox(kHeaterRowTop));
    Button1 = makeButton(tab, "Button1", tr("СТАРТ"), onBox(kHeaterRowTop));
    Button2 = makeButton(tab, "Button2", tr("СТОП"), offBox(kHeaterRowTop));

    // The title and the picture blink; their boxes are fixed, so hiding them moves nothing.
    LabelCalvento = makeLabel(tab, "LabelCalvento", QStringLiteral("Pyrolinea"),
                              QRect(kTitleBoxLeft, 6, 178, 50));
    LabelCalvento->setFont(titleFont());
    LabelCalvento->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Image1 = new Picture(tab);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(kTitleBoxLeft + 184, 2), kFlameBox));
    Image1->setImage(QPixmap(QStringLiteral(":/images/flame.png")));
    for (QWidget *blinking :
         {static_cast<QWidget *>(LabelCalvento), static_cast<QWidget *>(Image1)}) {
        QSizePolicy policy = blinking->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        blinking->setSizePolicy(policy);
    }

    int top = componentRowTop(0);
    Label2 = makeLabel(tab, "Label2", tr("СВЕЩ"), captionBox(top));
    Button3 = makeButton(tab, "Button3", tr("Включи"), onBox(top));
    Button4 = makeButton(tab, "Button4", tr("Изключи"), offBox(top));
    // A maximum of 255 covers the whole range of a one-byte reading.
    ProgressBar1 = makeBar(tab, "ProgressBar1", 255, barBox(top));

    // The water pump, supply voltage and housing temperature rows are never shown; the
    // control groups and the readouts still keep them current.
    top = componentRowTop(1);
    Label5 = makeLabel(tab, "Label5", tr("ВОДНА ПОМПА"), captionBox(top));
    Button10 = makeButton(tab, "Button10", tr("Включи"), onBox(top));
    Button9 = makeButton(tab, "Button9", tr("Изключи"), offBox(top));
    ProgressBar4 = makeBar(tab, "ProgressBar4", 255, barBox(top));

    top = componentRowTop(2);
    Label9 = makeLabel(tab, "Label9", tr("ЗАХРАНВАНЕ"), captionBox(top));
    // The value label takes the off-button's box. Its text stays until ShowSupplyVoltage writes a
    // reading, and that method feeds the raw byte straight into ProgressBar8.
    Label6 = makeLabel(tab, "Label6", QStringLiteral("12.5v"), offBox(top));
    ProgressBar8 = makeBar(tab, "ProgressBar8", 255, barBox(top));

    top = componentRowTop(3);
    Label10 = makeLabel(tab, "Label10", tr("ТЕМПЕРАТУРА на КОРПУСА"),
                        captionBox(top, kButtonHeight, kOffLeft - kCaptionLeft - 8));
    Label11 = makeLabel(tab, "Label11", QStringLiteral("25.1c"), offBox(top));
    // The maximum of 100 matches kTemperatureBarEnd, and ShowHousingTemperature clamps larger
    // values to it. A reading of 140 therefore shows a full bar.
    ProgressBar9 = makeBar(tab, "ProgressBar9", 100, barBox(top));

    // EnableAllControls and DisableAllControls still reach Button9 and Button10. setEnabled
    // changes only whether a control can be used, so these controls stay hidden.
    for (QWidget *hidden :
         std::initializer_list<QWidget *>{Label5, Button10, Button9, ProgressBar4, Label9, Label6,
                                          ProgressBar8, Label10, Label11, ProgressBar9}) {
        hidden->hide();
    }
}

void TForm1::buildFuelTab(QWidget *tab)
{
    Label8 = makeLabel(tab, "Label8", tr("ГОРИВНА ПОМПА"), captionBox(kFirstRowTop));
    Button16 = makeButton(tab, "Button16", tr("Включи"), onBox(kFirstRowTop));
    Button15 = makeButton(tab, "Button15", tr("Изключи"), offBox(kFirstRowTop));
    ProgressBar3 = makeBar(tab, "ProgressBar3", 255, barBox(kFirstRowTop));

    int top = settingRowTop(0);
    Label16 = makeLabel(tab, "Label16", tr("РЕЖИМ ПАЛЕНЕ"), captionBox(top, kSettingHeight));
    // SettingRows pairs UpDown1, UpDown4, UpDown5, UpDown7, UpDown3, UpDown6 and UpDown2, by
    // position, with the entries of kHeaterSettings. The entry named here and that order describe
    // the same setting only while they agree.
    UpDown1 = makeSetting(tab, "Edit1", "UpDown1", kHeaterSettings[kFuelIgnition], top, &Edit1);
    // UpdateSettingLabels replaces this text with frequencyText of UpDown1's position. The same
    // holds for Label18 and Label20 with UpDown4 and UpDown5.
    Label17 = makeLabel(tab, "Label17", QStringLiteral("7.1 Hz"), unitBox(top));

    top = settingRowTop(1);
    Label19 = makeLabel(tab, "Label19", tr("РЕЖИМ ГОРЕНЕ 1"), captionBox(top, kSettingHeight));
    UpDown4 = makeSetting(tab, "Edit4", "UpDown4", kHeaterSettings[kFuelBurn1], top, &Edit4);
    Label18 = makeLabel(tab, "Label18", QStringLiteral("7.1 Hz"), unitBox(top));

    top = settingRowTop(2);
    Label21 = makeLabel(tab, "Label21", tr("РЕЖИМ ГОРЕНЕ 2"), captionBox(top, kSettingHeight));
    UpDown5 = makeSetting(tab, "Edit5", "UpDown5", kHeaterSettings[kFuelBurn2], top, &Edit5);
    Label20 = makeLabel(tab, "Label20", QStringLiteral("7.1 Hz"), unitBox(top));
}

void TForm1::buildTurbineTab(QWidget *tab)
{
    Label4 = makeLabel(tab, "Label4", tr("ТУРБИНА"), captionBox(kFirstRowTop));
    Button7 = makeButton(tab, "Button7", tr("Включи"), onBox(kFirstRowTop));
    Button8 = makeButton(tab, "Button8", tr("Изключи"), offBox(kFirstRowTop));
    ProgressBar5 = makeBar(tab, "ProgressBar5", 255, barBox(kFirstRowTop));

    int top = settingRowTop(0);
    Label27 = makeLabel(tab, "Label27", tr("РЕЖИМ ПАЛЕНЕ"), captionBox(top, kSettingHeight));
    // EnableTuningControls keeps this ignition level disabled while the heater ignites or burns.
    // The two burning levels below stay adjustable.
    UpDown7 = makeSetting(tab, "Edit7", "UpDown7", kHeaterSettings[kTurbineIgnition], top, &Edit7);
    Label15 = makeLabel(tab, "Label15", tr("Степен"), unitBox(top));

    top = settingRowTop(1);
    Label24 = makeLabel(tab, "Label24", tr("РЕЖИМ ГОРЕНЕ 1"), captionBox(top, kSettingHeight));
    UpDown3 = makeSetting(tab, "Edit3", "UpDown3", kHeaterSettings[kTurbineBurn1], top, &Edit3);
    Label28 = makeLabel(tab, "Label28", tr("Степен"), unitBox(top));

    top = settingRowTop(2);
    Label22 = makeLabel(tab, "Label22", tr("РЕЖИМ ГОРЕНЕ 2"), captionBox(top, kSettingHeight));
    UpDown6 = makeSetting(tab, "Edit6", "UpDown6", kHeaterSettings[kTurbineBurn2], top, &Edit6);
    Label30 = makeLabel(tab, "Label30", tr("Степен"), unitBox(top));
}

void TForm1::buildFanTab(QWidget *tab)
{
    Label7 = makeLabel(tab, "Label7", tr("ВЕНТИЛАТОР КУПЕ"), captionBox(kFirstRowTop));
    Button13 = makeButton(tab, "Button13", tr("Включи"), onBox(kFirstRowTop));
    Button14 = makeButton(tab, "Button14", tr("Изключи"), offBox(kFirstRowTop));
    ProgressBar6 = makeBar(tab, "ProgressBar6", 255, barBox(kFirstRowTop));

    // The cabin fan mode: a frame with the two choices drawn inside it. The choices belong
    // to the tab itself, which makes them one exclusive pair. None of it is ever shown.
    RadioGroup1 = new QGroupBox(tr("ВЕНТИЛАТОР КУПЕ"), tab);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setFont(windowFont(kTextPixels));
    RadioGroup1->setGeometry(kCaptionLeft, 62, 560, 150);
    RadioButton2 = new QRadioButton(tr("ВЕНТИЛАТОР КУПЕ ПОСТОЯННО"), tab);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setFont(windowFont(kTextPixels));
    RadioButton2->setGeometry(kCaptionLeft + 20, 104, 520, kSettingHeight);
    RadioButton1 = new QRadioButton(tr("ВЕНТИЛАТОР КУПЕ НАД 50 ГРАДУСА"), tab);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setFont(windowFont(kTextPixels));
    RadioButton1->setGeometry(kCaptionLeft + 20, 152, 520, kSettingHeight);
    // setChecked emits toggled. If this runs before connectHandlers, no handler sees it. Once
    // connected, a click handler runs, but it returns without sending unless the link is ready.
    const bool above50 = kCabinFanSetting.startMode == CabinFanMode::Above50;
    (above50 ? RadioButton1 : RadioButton2)->setChecked(true);

    // The radio buttons are hidden too, yet ReadAllSettings still checks them. Checking one still
    // runs its handler.
    RadioGroup1->hide();
    RadioButton2->hide();
    RadioButton1->hide();
}

void TForm1::buildOptionsTab(QWidget *tab)
{
    const int top = kFirstRowTop;
    Label13 = makeLabel(tab, "Label13", tr("ВРЕМЕ на РАБОТА"), captionBox(top, kSettingHeight));
    // UpdateSettingLabels overwrites Label14 with runTimeText of this up-down's position.
    UpDown2 = makeSetting(tab, "Edit2", "UpDown2", kHeaterSettings[kRunTime], top, &Edit2);
    Label14 = makeLabel(tab, "Label14", tr("Минути"), unitBox(top));
}

// The summary fills the left part; the save picture with its caption stands at the right.
void TForm1::buildLogTab(QWidget *tab)
{
    // Memo1 takes all spare width through its stretch factor of 1 in the row layout below.
    Memo1 = new QPlainTextEdit(tab);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(windowFont(kTextPixels));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With no wrapping and no horizontal bar, lines longer than the view extend past its right
    // edge without a bar to scroll to them.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Label12 = new QLabel(tr("ЗАПИШИ"), tab);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setFont(windowFont(kTextPixels));
    Label12->setAlignment(Qt::AlignCenter);
    Label12->setFixedWidth(kLogSideWidth);
    Image2 = new Picture(tab);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(kSaveBox);
    // The pointing cursor marks the picture as clickable. connectHandlers routes its clicked
    // signal to Image2Click.
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setImage(QPixmap(QStringLiteral(":/images/save.png")));

    auto *side = new QVBoxLayout;
    side->setSpacing(8);
    side->addWidget(Label12);
    side->addWidget(Image2, 0, Qt::AlignHCenter);
    // The stretch pushes the caption and picture to the top of the side column.
    side->addStretch(1);

    // Unlike the fixed-geometry tabs, this tab is laid out by a layout, so the summary grows and
    // shrinks with the tab.
    auto *layout = new QHBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(Memo1, 1);
    layout->addLayout(side);
}
