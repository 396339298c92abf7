// The settings summary on the "Лог Файл" tab and its text file.
#include "atomic_save.h"
#include "settings_summary.h"
#include "tform1.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>

void TForm1::FillSettingsSummary()
{
    UpdateSettingLabels();
    Memo1->clear();
    std::array<int, kSettingCount> positions{};
    const auto rows = SettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        positions[i] = rows[i].upDown->position();
    }
    const QRadioButton *selected = RadioButton1->isChecked() ? RadioButton1 : RadioButton2;
    for (const QString &line : SettingsSummaryLines(positions, selected->text())) {
        Memo1->appendPlainText(line);
    }
}

void TForm1::TabSheet4Show()
{
    FillSettingsSummary();
}

QString TForm1::AskSaveFileName()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("txt (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The dialog itself does not ask about an existing file: the summary replaces it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void TForm1::ShowFileError(const QString &message)
{
    QMessageBox::critical(this, QStringLiteral("Calvento"), message);
}

void TForm1::Image2Click()
{
    const QString chosen = askSaveFileName ? askSaveFileName() : AskSaveFileName();
    if (chosen.isEmpty()) {
        return;
    }
    const QString error = SaveSummary(SummaryFileName(chosen));
    if (error.isEmpty()) {
        return;
    }
    if (showFileError) {
        showFileError(error);
    } else {
        ShowFileError(error);
    }
}

// Returns the error to show, empty on success.
QString TForm1::SaveSummary(const QString &fileName)
{
    QString error;
    if (SaveAtomically(fileName, EncodeSummary(Memo1->toPlainText()), &error)) {
        return {};
    }
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(fileName), error);
}
