// The settings summary on the "Лог Файл" tab and its text file.
#include "settings_summary.h"
#include "tform1.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>

namespace {

bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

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

// Writes beside the target and replaces it only when everything was written, so a failed
// save never leaves a truncated file where a good one stood. The file is unbuffered so that a
// short write shows here: QSaveFile would otherwise commit what a full disk let through.
// Returns the error to show, empty on success.
QString TForm1::SaveSummary(const QString &fileName)
{
    QSaveFile file(fileName);
    const QByteArray bytes = EncodeSummary(Memo1->toPlainText());
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(file, bytes) &&
        file.commit()) {
        return {};
    }
    file.cancelWriting();
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(fileName), file.errorString());
}
